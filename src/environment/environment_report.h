#ifndef VELMO_ENVIRONMENT_ENVIRONMENT_REPORT_H_
#define VELMO_ENVIRONMENT_ENVIRONMENT_REPORT_H_

#include <optional>
#include <string>

#include "environment/component_set.h"
#include "environment/install_location.h"

namespace velmo {

// What the environment check found: the system's label and verdict, which
// components are installed, and which have their download in place and
// usable.
struct EnvironmentReport {
  std::string os_label;
  std::string verdict;
  bool supported = false;
  ComponentSet present;
  ComponentSet ready;

  bool operator==(const EnvironmentReport&) const = default;
};

// One run of the check: the report, and the installed workbench's status at
// the chosen install location when one is known.
struct EnvironmentCheck {
  EnvironmentReport report;
  std::optional<InstalledStatus> workbench_status;

  bool operator==(const EnvironmentCheck&) const = default;
};

}  // namespace velmo

#endif  // VELMO_ENVIRONMENT_ENVIRONMENT_REPORT_H_
