#ifndef VELMO_ENVIRONMENT_COMPONENT_SET_H_
#define VELMO_ENVIRONMENT_COMPONENT_SET_H_

#include <array>
#include <cstddef>
#include <initializer_list>

#include "environment/component.h"

namespace velmo {

// Which components have one property, such as being installed. A value
// outside the list is never a member: events may carry one.
class ComponentSet {
 public:
  constexpr ComponentSet() = default;
  constexpr ComponentSet(std::initializer_list<Component> members) {
    for (Component member : members) {
      set(member);
    }
  }

  constexpr bool contains(Component component) const {
    return is_listed(component) && members_[index(component)];
  }

  constexpr void set(Component component, bool member = true) {
    if (is_listed(component)) {
      members_[index(component)] = member;
    }
  }

  friend constexpr bool operator==(const ComponentSet&, const ComponentSet&) = default;

 private:
  static constexpr size_t index(Component component) { return static_cast<size_t>(component); }
  static constexpr bool is_listed(Component component) {
    return index(component) < kComponentCount;
  }

  std::array<bool, kComponentCount> members_{};
};

}  // namespace velmo

#endif  // VELMO_ENVIRONMENT_COMPONENT_SET_H_
