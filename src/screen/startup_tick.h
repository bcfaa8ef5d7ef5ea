#ifndef VELMO_SCREEN_STARTUP_TICK_H_
#define VELMO_SCREEN_STARTUP_TICK_H_

#include <cstdint>

#include "app/receiver_slot.h"
#include "screen/ui_services.h"
#include "screen/ui_state.h"

namespace velmo {

// The startup window stays at least this many ticks (about 0.77 s), so a
// launch that succeeds at once does not just flash it.
inline constexpr uint32_t kStartupMinimumTicks = 17;

// What the startup window does after its timer.
enum class AfterStartupTimer {
  // It animates: every tick repaints.
  Repaint,
  // It has shown a successful launch long enough.
  DestroyWindow,
  // The workbench was handed over to the launcher: the message loop ends.
  Quit,
};

// The startup window's step on every tick: count it, and close after a
// successful launch once the minimum time has passed.
AfterStartupTimer launch_tick(UiState& state);

// What the startup window's timer does: drain the receiver slot and apply
// its events, then tick.
AfterStartupTimer on_startup_timer(UiState& state, ReceiverSlot& slot, const UiServices& services);

}  // namespace velmo

#endif  // VELMO_SCREEN_STARTUP_TICK_H_
