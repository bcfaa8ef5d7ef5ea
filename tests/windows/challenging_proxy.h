#ifndef VELMO_TESTS_WINDOWS_CHALLENGING_PROXY_H_
#define VELMO_TESTS_WINDOWS_CHALLENGING_PROXY_H_

#include <winsock2.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmo {

// A forward proxy on loopback that wants to know who is asking: every
// request that does not carry `accepted_authorization` as its
// Proxy-Authorization header gets a 407 offering `schemes` (one
// Proxy-Authenticate header each); one that carries it gets "200 ok".
// An empty `accepted_authorization` accepts nothing. Every request's header
// block is kept exactly as it arrived, so a test
// can see what the client told the proxy.
class ChallengingProxy {
 public:
  ChallengingProxy(std::vector<std::string> schemes, std::string accepted_authorization);
  ~ChallengingProxy();
  ChallengingProxy(const ChallengingProxy&) = delete;
  ChallengingProxy& operator=(const ChallengingProxy&) = delete;

  // Zero when the proxy could not listen.
  uint16_t port() const { return port_; }

  std::vector<std::string> requests() const;

 private:
  void accept_loop();
  void serve(SOCKET client);
  std::string answer(const std::string& head) const;

  const std::vector<std::string> schemes_;
  const std::string accepted_authorization_;
  SOCKET listener_ = INVALID_SOCKET;
  uint16_t port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<SOCKET> clients_;
  std::vector<std::thread> servers_;
  std::vector<std::string> requests_;
};

// The value of header `name` in a request's header block; empty when absent.
std::string header_value(const std::string& head, const std::string& name);

}  // namespace velmo

#endif  // VELMO_TESTS_WINDOWS_CHALLENGING_PROXY_H_
