#include "environment/assistant_lock.h"

#include <gtest/gtest.h>

#include <optional>

#include "environment/data_directory.h"
#include "platform/file_system.h"
#include "temp_dir.h"
#include "test_env.h"

namespace velmo {
namespace {

using State = AssistantLock::State;

class AssistantLockTest : public testing::Test {
 protected:
  test::TempDir root_;
  test::ScopedEnv program_data_{"ProgramData", root_.join("data")};
};

TEST_F(AssistantLockTest, TheSecondTakerFindsItHeldUntilTheFirstLetsGo) {
  std::optional<AssistantLock> first(AssistantLock::take());
  ASSERT_EQ(first->state(), State::kHeld) << first->problem();
  EXPECT_TRUE(is_data_directory_secure());
  {
    const AssistantLock second = AssistantLock::take();
    EXPECT_EQ(second.state(), State::kHeldByAnother);
  }
  // Still held after a refused taker went away.
  EXPECT_EQ(AssistantLock::take().state(), State::kHeldByAnother);
  first.reset();
  EXPECT_EQ(AssistantLock::take().state(), State::kHeld);
}

// A lock file that cannot be made is no reason to think another assistant
// runs: the caller goes on, and the log says why.
TEST_F(AssistantLockTest, ALockThatCannotBeMadeIsUnavailableNotHeld) {
  const AssistantLock lock = AssistantLock::take_at(root_.join("missing-folder/assistant.lock"));
  EXPECT_EQ(lock.state(), State::kUnavailable);
  EXPECT_FALSE(lock.problem().empty());
}

}  // namespace
}  // namespace velmo
