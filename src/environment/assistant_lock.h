#ifndef VELMO_ENVIRONMENT_ASSISTANT_LOCK_H_
#define VELMO_ENVIRONMENT_ASSISTANT_LOCK_H_

#include <string>

#include "platform/file.h"

namespace velmo {

// The name of the lock file in the data directory.
inline constexpr char kAssistantLockName[] = "assistant.lock";

// One assistant at a time works on the download folder and the install
// directory: the one that holds this lock, a file in the protected data
// directory held open for as long as the holder may change files.
class AssistantLock {
 public:
  enum class State {
    kHeld,           // this process holds it
    kHeldByAnother,  // another assistant works
    kUnavailable,    // the lock could not be taken for another reason
  };

  // Takes the lock of the data directory, which is secured first; the
  // lock is held for as long as the returned object lives.
  static AssistantLock take();

  // The same with the lock file at `path`.
  static AssistantLock take_at(const std::string& path);

  State state() const { return state_; }
  // kUnavailable: the system's reason, for the log.
  const std::string& problem() const { return problem_; }

 private:
  AssistantLock(State state, File file, std::string problem)
      : state_(state), file_(std::move(file)), problem_(std::move(problem)) {}

  State state_;
  File file_;
  std::string problem_;
};

}  // namespace velmo

#endif  // VELMO_ENVIRONMENT_ASSISTANT_LOCK_H_
