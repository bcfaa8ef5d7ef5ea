#include "app/receiver_slot.h"

#include <utility>

namespace velmo {

void ReceiverSlot::park(EventReceiver receiver) {
  std::optional<EventReceiver> previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::exchange(receiver_, std::move(receiver));
  }
  // `previous` closes here, outside the lock.
}

void ReceiverSlot::park_step(EventReceiver receiver) {
  std::optional<EventReceiver> previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::exchange(step_receiver_, std::move(receiver));
  }
}

namespace {

void take_all(std::optional<EventReceiver>& receiver, std::vector<WorkerEvent>& events) {
  if (!receiver) {
    return;
  }
  while (auto event = receiver->try_receive()) {
    events.push_back(std::move(*event));
  }
}

}  // namespace

std::vector<WorkerEvent> ReceiverSlot::take_waiting() {
  std::vector<WorkerEvent> events;
  // The queue's own lock is taken inside while the slot is held; senders
  // never touch the slot, so the two cannot be taken in the other order.
  std::lock_guard lock(mutex_);
  take_all(step_receiver_, events);
  take_all(receiver_, events);
  return events;
}

std::vector<WorkerEvent> ReceiverSlot::take_step_results() {
  std::vector<WorkerEvent> events;
  std::lock_guard lock(mutex_);
  take_all(step_receiver_, events);
  return events;
}

void ReceiverSlot::drop() {
  std::optional<EventReceiver> previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::exchange(receiver_, std::nullopt);
  }
}

bool ReceiverSlot::has_receiver() const {
  std::lock_guard lock(mutex_);
  return receiver_.has_value();
}

ReceiverSlot& receiver_slot() {
  static ReceiverSlot slot;
  return slot;
}

}  // namespace velmo
