#ifndef VELMO_SCREEN_START_ACTION_H_
#define VELMO_SCREEN_START_ACTION_H_

#include "screen/ui_services.h"
#include "screen/ui_state.h"

namespace velmo {

// The start/continue action: the primary button on Ready, and the automatic
// continuation after a check or after the workbench exited. Acts only on
// Ready with a supported report and then returns true. An update whose
// workbench is running waits on WaitingForExit; with nothing missing the
// screen is Finished; otherwise the installation run starts.
bool start_action(UiState& state, const UiServices& services);

}  // namespace velmo

#endif  // VELMO_SCREEN_START_ACTION_H_
