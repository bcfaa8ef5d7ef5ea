#include "environment/assistant_lock.h"

#include "environment/data_directory.h"
#include "platform/file_system.h"

namespace velmo {

AssistantLock AssistantLock::take() {
  // Only a protected folder keeps other accounts from making or holding the
  // file first.
  const OsStatus secured = secure_data_directory();
  if (!secured) {
    return AssistantLock(State::kUnavailable, File(), secured.error().text);
  }
  return take_at(path_join(data_directory(), kAssistantLockName));
}

AssistantLock AssistantLock::take_at(const std::string& path) {
  OsResult<File> held = File::hold_lock(path);
  if (held) {
    return AssistantLock(State::kHeld, std::move(*held), {});
  }
  if (is_held_by_another(held.error())) {
    return AssistantLock(State::kHeldByAnother, File(), {});
  }
  return AssistantLock(State::kUnavailable, File(), held.error().text);
}

}  // namespace velmo
