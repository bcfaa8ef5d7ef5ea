#ifndef VELMO_SCREEN_UI_EVENTS_H_
#define VELMO_SCREEN_UI_EVENTS_H_

#include <optional>
#include <string>
#include <vector>

#include "app/receiver_slot.h"
#include "app/worker_event.h"
#include "screen/ui_services.h"
#include "screen/ui_state.h"

namespace velmo {

// What applying a batch of events came to.
enum class AfterEvents {
  // There was none.
  NoneWaiting,
  // At least one was applied: the record may have changed.
  Applied,
  // The workbench was handed over to the launcher: the message loop ends.
  Quit,
};

// Applies drained events in arrival order. A terminal event empties `slot`
// (nothing more is received from that run) but the events after it in the
// same batch are still applied.
AfterEvents apply_events(UiState& state,
                         std::vector<WorkerEvent> events,
                         ReceiverSlot& slot,
                         const UiServices& services);

// The events to apply now: everything waiting, or while the record waits
// for a step of the window's own, only that step's result (a run's events
// then wait in their queue, to follow the step's effect).
std::vector<WorkerEvent> take_events(const UiState& state, ReceiverSlot& slot);

// One drain of the progress queue and its application: what each window's
// timer does before the screen's own tick.
AfterEvents drain_and_apply(UiState& state, ReceiverSlot& slot, const UiServices& services);

}  // namespace velmo

#endif  // VELMO_SCREEN_UI_EVENTS_H_
