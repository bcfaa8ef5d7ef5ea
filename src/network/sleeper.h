#ifndef VELMO_NETWORK_SLEEPER_H_
#define VELMO_NETWORK_SLEEPER_H_

#include <chrono>
#include <functional>
#include <thread>

namespace velmo {

// Every pause of the network code goes through one of these, so that tests
// record the pauses instead of waiting them out.
using Sleeper = std::function<void(std::chrono::steady_clock::duration)>;

inline void sleep_on_this_thread(std::chrono::steady_clock::duration pause) {
  std::this_thread::sleep_for(pause);
}

}  // namespace velmo

#endif  // VELMO_NETWORK_SLEEPER_H_
