#ifndef VELMO_APP_COMPONENT_LABEL_H_
#define VELMO_APP_COMPONENT_LABEL_H_

#include <optional>
#include <string>

#include "environment/component.h"

namespace velmo {

// Short label used in worker messages ("正在下载 {label} · ..."). For the
// workbench it names the target version, or "等待检测" when no release is
// known yet.
std::string component_short_label(Component component,
                                  const std::optional<std::string>& latest_version);

}  // namespace velmo

#endif  // VELMO_APP_COMPONENT_LABEL_H_
