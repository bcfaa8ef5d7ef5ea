/*
 * Checks ComponentSet as a set keyed by the Component enumeration. set() adds one member, or
 * removes it when given false; contains() tests membership; equality compares the members. The
 * tests go over every listed component and over raw values cast from outside the list.
 */
#include "environment/component_set.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace velmo {
namespace {

// All six listed components. The membership test pairs each one with every other, 36 checks in
// all.
constexpr Component kEveryComponent[] = {
    Component::General,   Component::ServicePack1,    Component::Kb4490628,
    Component::Kb4474419, Component::WebView2Runtime, Component::Workbench,
};

TEST(ComponentSetTest, EachComponentIsAMemberOnItsOwn) {
  for (Component member : kEveryComponent) {
    ComponentSet set;
    set.set(member);
    for (Component other : kEveryComponent) {
      EXPECT_EQ(set.contains(other), other == member)
          << static_cast<int>(member) << " set, " << static_cast<int>(other) << " asked";
    }
  }
}

TEST(ComponentSetTest, SettingFalseRemovesOnlyThatMember) {
  ComponentSet set{Component::WebView2Runtime, Component::Workbench};
  // Removing one member must leave the other, so the set still equals a one-member set.
  set.set(Component::WebView2Runtime, false);
  EXPECT_EQ(set, ComponentSet{Component::Workbench});
}

// An event may carry a number past the list: it is never a member, and
// setting it changes nothing.
TEST(ComponentSetTest, ValuesOutsideTheListAreNeverMembers) {
  // The values include the first one past the list and the largest 32-bit value.
  for (uint32_t value : {6u, 7u, 0xFFFFFFFFu}) {
    const auto outside = static_cast<Component>(value);
    ComponentSet set{Component::Workbench};
    set.set(outside);
    EXPECT_FALSE(set.contains(outside)) << value;
    EXPECT_EQ(set, ComponentSet{Component::Workbench}) << value;
  }
}

}  // namespace
}  // namespace velmo
