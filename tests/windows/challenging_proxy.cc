/*
 * A loopback HTTP proxy for tests. It answers each request head with 407 and one
 * Proxy-Authenticate header per configured scheme, unless Proxy-Authorization equals the accepted
 * value, in which case it answers 200 "ok". The constructor binds a free port and starts an accept
 * thread, which starts one serving thread per connection. Request heads are recorded under mutex_
 * and read through requests(). The destructor ends accepting, shuts the connections down and joins
 * every thread.
 */
#include "challenging_proxy.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <cctype>

namespace velmo {

namespace {

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// send may take only part of the data, so it loops until everything is sent; a return of zero or
// less is treated as failure.
bool send_all(SOCKET socket, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    const int n = ::send(socket, data.data() + sent, static_cast<int>(data.size() - sent), 0);
    if (n <= 0) {
      return false;
    }
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// Matches the header name case-insensitively in a lowered copy, whose indexes equal the
// original's, and returns the value from the original head. The leading CRLF keeps the request
// line from matching. For "GET / HTTP/1.1\r\nproxy-authorization:  Basic x\r\n" it returns "Basic
// x"; a missing header gives an empty string.
std::string header_value(const std::string& head, const std::string& name) {
  const std::string wanted = "\r\n" + lower(name) + ":";
  const std::string folded = lower(head);
  const size_t at = folded.find(wanted);
  if (at == std::string::npos) {
    return {};
  }
  size_t start = at + wanted.size();
  while (start < head.size() && head[start] == ' ') {
    ++start;
  }
  const size_t end = head.find("\r\n", start);
  return head.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

ChallengingProxy::ChallengingProxy(std::vector<std::string> schemes,
                                   std::string accepted_authorization)
    : schemes_(std::move(schemes)), accepted_authorization_(std::move(accepted_authorization)) {
  WSADATA data{};
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) {
    return;
  }
  listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port; getsockname reads back which one.
  address.sin_port = 0;
  int size = sizeof(address);
  if (listener_ == INVALID_SOCKET ||
      ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  // The acceptor starts only after port_ is known.
  acceptor_ = std::thread([this] { accept_loop(); });
}

// Closing the listener makes accept fail, so accept_loop returns and can be joined. After that no
// connection or thread is added, so the vectors can be walked afterwards.
ChallengingProxy::~ChallengingProxy() {
  if (listener_ != INVALID_SOCKET) {
    ::closesocket(listener_);
  }
  if (acceptor_.joinable()) {
    acceptor_.join();
  }
  {
    // A client may keep its connection for later requests: end it here.
    const std::lock_guard lock(mutex_);
    for (const SOCKET client : clients_) {
      ::shutdown(client, SD_BOTH);
    }
  }
  // Servers are joined outside the lock because serve takes mutex_ to record requests, and holding
  // it here could deadlock.
  for (std::thread& server : servers_) {
    server.join();
  }
  for (const SOCKET client : clients_) {
    ::closesocket(client);
  }
  ::WSACleanup();
}

std::vector<std::string> ChallengingProxy::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

void ChallengingProxy::accept_loop() {
  for (;;) {
    const SOCKET client = ::accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) {
      return;  // the listener was closed
    }
    // One lock covers both vectors, which the destructor also reads.
    const std::lock_guard lock(mutex_);
    clients_.push_back(client);
    servers_.emplace_back([this, client] { serve(client); });
  }
}

// Requests without a body, one after another on the connection.
void ChallengingProxy::serve(SOCKET client) {
  // Bytes are buffered until a blank line ends a head; any bytes after it stay in pending for the
  // next request on the connection.
  std::string pending;
  char buffer[4096];
  for (;;) {
    const size_t end = pending.find("\r\n\r\n");
    if (end == std::string::npos) {
      const int n = ::recv(client, buffer, sizeof(buffer), 0);
      if (n <= 0) {
        return;
      }
      pending.append(buffer, static_cast<size_t>(n));
      continue;
    }
    // The head keeps its last header's CRLF so header_value can find where that value ends.
    const std::string head = pending.substr(0, end + 2);
    pending.erase(0, end + 4);
    {
      const std::lock_guard lock(mutex_);
      requests_.push_back(head);
    }
    if (!send_all(client, answer(head))) {
      return;
    }
  }
}

std::string ChallengingProxy::answer(const std::string& head) const {
  // An empty accepted value means every request gets the 407.
  if (!accepted_authorization_.empty() &&
      header_value(head, "Proxy-Authorization") == accepted_authorization_) {
    return "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  }
  std::string response = "HTTP/1.1 407 Proxy Authentication Required\r\n";
  for (const std::string& scheme : schemes_) {
    response += "Proxy-Authenticate: " + scheme + "\r\n";
  }
  return response + "Content-Length: 0\r\n\r\n";
}

}  // namespace velmo
