#ifndef VELMO_SCREEN_UI_TICK_H_
#define VELMO_SCREEN_UI_TICK_H_

#include "app/receiver_slot.h"
#include "screen/ui_services.h"
#include "screen/ui_state.h"

namespace velmo {

// Ticks between two in-use probes while waiting for the workbench to exit
// (about once a second at 45 ms).
inline constexpr uint32_t kExitProbeInterval = 22;

// The main window's own step on every timer tick, after the drained events were
// applied (`events_applied` says whether there were any): the check's
// progress and its end, the install sweep, the exit probe, the title
// animation; only the animations while the window waits for a step of its
// own. Returns whether the window must repaint.
bool tick(UiState& state, const UiServices& services, bool events_applied);

// What the assistant window does after its timer.
enum class AfterTimer {
  Unchanged,
  Repaint,
  // The workbench was handed over to the launcher: the message loop ends.
  Quit,
};

// What the assistant window's timer does: drain the receiver slot and apply
// its events, then tick.
AfterTimer on_timer(UiState& state, ReceiverSlot& slot, const UiServices& services);

}  // namespace velmo

#endif  // VELMO_SCREEN_UI_TICK_H_
