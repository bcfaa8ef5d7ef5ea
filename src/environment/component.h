#ifndef VELMO_ENVIRONMENT_COMPONENT_H_
#define VELMO_ENVIRONMENT_COMPONENT_H_

#include <cstddef>
#include <cstdint>

namespace velmo {

// The things the assistant installs, in display order. General stands for
// the run as a whole. Values outside the list can arrive in an event and are
// treated like General.
enum class Component : uint32_t {
  General = 0,
  ServicePack1 = 1,
  Kb4490628 = 2,
  Kb4474419 = 3,
  WebView2Runtime = 4,
  Workbench = 5,
};

inline constexpr size_t kComponentCount = 6;

}  // namespace velmo

#endif  // VELMO_ENVIRONMENT_COMPONENT_H_
