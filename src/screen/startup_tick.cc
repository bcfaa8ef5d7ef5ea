/*
 * Counts the startup window's ticks and decides whether it repaints, closes after a finished
 * launch, or ends the message loop once drained events hand the workbench over.
 */
#include "screen/startup_tick.h"

#include "screen/ui_events.h"

namespace velmo {

AfterStartupTimer launch_tick(UiState& state) {
  // The check uses the count from before this tick. The counter starts at 0, so with a minimum of
  // 17 the earliest close comes on the 18th tick.
  const uint32_t before = state.frame_counter++;
  if (state.screen == Screen::Finished && before >= kStartupMinimumTicks) {
    return AfterStartupTimer::DestroyWindow;
  }
  return AfterStartupTimer::Repaint;
}

AfterStartupTimer on_startup_timer(UiState& state, ReceiverSlot& slot, const UiServices& services) {
  if (drain_and_apply(state, slot, services) == AfterEvents::Quit) {
    return AfterStartupTimer::Quit;
  }
  return launch_tick(state);
}

}  // namespace velmo
