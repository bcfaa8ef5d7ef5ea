#ifndef VELMO_SCREEN_WORKBENCH_PROBE_H_
#define VELMO_SCREEN_WORKBENCH_PROBE_H_

#include "platform/result.h"
#include "screen/ui_services.h"
#include "screen/ui_state.h"

namespace velmo {

// Whether the workbench program in the record's install directory is in use
// right now. Fails with the in-use check's message, or with
// "没有可用的工作台安装目录。" when no directory is known.
Result<bool> probe_workbench_in_use(const UiState& state, const UiServices& services);

}  // namespace velmo

#endif  // VELMO_SCREEN_WORKBENCH_PROBE_H_
