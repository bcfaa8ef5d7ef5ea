#include "platform/scoped_seam.h"

#include <gtest/gtest.h>

#include <utility>

namespace velmo {
namespace {

// A seam of the usual shape: one process-wide slot and a setter that
// returns what it replaces.
int& slot() {
  static int value = 0;
  return value;
}

int set_slot(int value) {
  return std::exchange(slot(), value);
}

using ScopedSlot = ScopedSeam<int, &set_slot>;

TEST(ScopedSeamTest, EachScopePutsBackWhatItReplaced) {
  slot() = 1;
  {
    const ScopedSlot outer(2);
    EXPECT_EQ(slot(), 2);
    {
      const ScopedSlot inner(3);
      EXPECT_EQ(slot(), 3);
    }
    EXPECT_EQ(slot(), 2);
  }
  EXPECT_EQ(slot(), 1);
}

}  // namespace
}  // namespace velmo
