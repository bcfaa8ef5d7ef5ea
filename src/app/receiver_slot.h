#ifndef VELMO_APP_RECEIVER_SLOT_H_
#define VELMO_APP_RECEIVER_SLOT_H_

#include <mutex>
#include <optional>
#include <vector>

#include "app/progress_queue.h"

namespace velmo {

// The window's slot for the receiving ends of its workers: the current run
// (a policy check, an installation, a launch) and the current step the
// window waits for (a check or the hand-over to the launcher, which start
// programs). Parking a new receiver replaces (and so closes) the previous
// one of its kind. The lock is held only while a receiver or the waiting
// events move in or out.
class ReceiverSlot {
 public:
  void park(EventReceiver receiver);
  void park_step(EventReceiver receiver);

  // Every event waiting at this moment: the step's, then the run's, each in
  // arrival order; empty when nothing is parked.
  std::vector<WorkerEvent> take_waiting();

  // Only the step's: while the window waits for a step, the run's events
  // stay queued, to be applied after the step's result as they would have
  // been had the step not taken time.
  std::vector<WorkerEvent> take_step_results();

  // Empties the run's place after a terminal event: nothing more is received
  // from that run.
  void drop();

  // Whether a run's receiver is parked.
  bool has_receiver() const;

 private:
  mutable std::mutex mutex_;
  std::optional<EventReceiver> receiver_;
  std::optional<EventReceiver> step_receiver_;
};

// The one process-wide slot the window drains.
ReceiverSlot& receiver_slot();

}  // namespace velmo

#endif  // VELMO_APP_RECEIVER_SLOT_H_
