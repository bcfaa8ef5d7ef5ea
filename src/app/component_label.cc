/*
 * Maps each component to the short label used in worker messages; only the workbench label is
 * built from data: the release version, or a waiting placeholder when none is known.
 */
#include "app/component_label.h"

namespace velmo {

std::string component_short_label(Component component,
                                  const std::optional<std::string>& latest_version) {
  switch (component) {
    case Component::ServicePack1:
      return "Service Pack 1";
    case Component::Kb4490628:
      return "KB4490628";
    case Component::Kb4474419:
      return "KB4474419";
    case Component::WebView2Runtime:
      return "WebView2 运行环境";
    case Component::Workbench:
      return "VelmoQen工作台 v" + latest_version.value_or("等待检测");
    case Component::General:
      break;
  }
  // Component::General, and any value the switch does not name, gets the generic install label.
  return "安装组件";
}

}  // namespace velmo
