/*
 * Tests a progress queue whose sender can be copied to other threads and whose receiver is moved,
 * and a ReceiverSlot that holds one run receiver and one step receiver. Events are built with
 * WorkerEvent factory helpers. They are read back either one at a time with try_receive or all at
 * once from the slot. The tests check that order is kept and that events are discarded once a
 * receiver is dropped or replaced. Each test opens its own channels, so tests share no state.
 */
#include "app/progress_queue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/receiver_slot.h"

namespace velmo {
namespace {

// Reduces events to their tags, keeping their order, so a whole sequence can be compared in one
// assertion.
std::vector<WorkerEventTag> tags(const std::vector<WorkerEvent>& events) {
  std::vector<WorkerEventTag> result;
  for (const WorkerEvent& event : events) {
    result.push_back(event.tag);
  }
  return result;
}

TEST(ProgressQueueTest, KeepsOrderOfOneSender) {
  ProgressChannel channel = open_progress_queue();
  // The percent value serves as a sequence number: 0 to 4 are sent and must come back as 0, 1, 2,
  // 3, 4.
  for (uint32_t percent = 0; percent < 5; ++percent) {
    channel.sender.send(WorkerEvent::progress(Component::Workbench, percent, "m"));
  }
  for (uint32_t percent = 0; percent < 5; ++percent) {
    auto event = channel.receiver.try_receive();
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->percent, percent);
  }
  // Once the five events are read, try_receive returns an empty optional instead of waiting.
  EXPECT_FALSE(channel.receiver.try_receive().has_value());
}

TEST(ProgressQueueTest, SendAfterReceiverIsGoneIsDiscarded) {
  ProgressChannel channel = open_progress_queue();
  // The copied sender outlives the receiver; receiver_alive reports whether the receiving side
  // still exists.
  EventSender sender = channel.sender;
  EXPECT_TRUE(sender.receiver_alive());
  { EventReceiver gone = std::move(channel.receiver); }
  EXPECT_FALSE(sender.receiver_alive());
  sender.send(WorkerEvent::install_failed("lost"));  // must neither block nor crash
}

TEST(ProgressQueueTest, ManySendersKeepTheirOwnOrder) {
  ProgressChannel channel = open_progress_queue();
  constexpr uint32_t kPerSender = 2000;
  std::vector<std::thread> senders;
  for (uint32_t id = 0; id < 4; ++id) {
    // Each thread captures its own copy of the sender and casts its id to Component, so ids 0 to 3
    // must be valid Component values.
    senders.emplace_back([sender = channel.sender, id] {
      for (uint32_t i = 0; i < kPerSender; ++i) {
        sender.send(WorkerEvent::progress(static_cast<Component>(id), i, ""));
      }
    });
  }
  for (std::thread& t : senders) {
    t.join();
  }
  // next[id] is the percent expected next from sender id; senders may interleave, but each
  // sender's events must read 0, 1, ..., 1999.
  std::vector<uint32_t> next(4, 0);
  uint32_t total = 0;
  while (auto event = channel.receiver.try_receive()) {
    const auto id = static_cast<uint32_t>(event->component);
    ASSERT_LT(id, 4u);
    EXPECT_EQ(event->percent, next[id]);
    next[id] = event->percent + 1;
    ++total;
  }
  // 4 senders times 2000 events is 8000 events, so none was lost or duplicated.
  EXPECT_EQ(total, 4 * kPerSender);
}

TEST(ReceiverSlotTest, ReplacedReceiverDropsEarlierRunsEvents) {
  ReceiverSlot slot;
  ProgressChannel first = open_progress_queue();
  // Parking the second receiver below replaces this one, which drops the policy_ready already
  // queued here and every later send from the first run.
  slot.park(std::move(first.receiver));
  first.sender.send(WorkerEvent::policy_ready({}));

  ProgressChannel second = open_progress_queue();
  slot.park(std::move(second.receiver));
  first.sender.send(WorkerEvent::policy_failed("old run"));
  second.sender.send(WorkerEvent::policy_failed("new run"));

  const std::vector<WorkerEvent> events = slot.take_waiting();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].message, "new run");
  // The replaced receiver was destroyed, so the first run's sender sees it as gone.
  EXPECT_FALSE(first.sender.receiver_alive());
}

TEST(ReceiverSlotTest, TakesEverythingWaitingInOrder) {
  ReceiverSlot slot;
  ProgressChannel channel = open_progress_queue();
  slot.park(std::move(channel.receiver));
  channel.sender.send(WorkerEvent::progress(Component::Workbench, 10, "a"));
  channel.sender.send(WorkerEvent::component_downloaded(Component::Workbench));
  channel.sender.send(WorkerEvent::installing(Component::Workbench, "b"));
  EXPECT_EQ(tags(slot.take_waiting()),
            (std::vector{WorkerEventTag::Progress, WorkerEventTag::ComponentDownloaded,
                         WorkerEventTag::Installing}));
  // take_waiting drains the queue, so a second call right after returns nothing.
  EXPECT_TRUE(slot.take_waiting().empty());
}

TEST(ReceiverSlotTest, DropClosesTheQueue) {
  ReceiverSlot slot;
  ProgressChannel channel = open_progress_queue();
  slot.park(std::move(channel.receiver));
  // drop releases the receiver; sends after it are discarded and never reach the slot.
  slot.drop();
  EXPECT_FALSE(slot.has_receiver());
  EXPECT_FALSE(channel.sender.receiver_alive());
  channel.sender.send(WorkerEvent::policy_ready({}));
  EXPECT_TRUE(slot.take_waiting().empty());
}

// A step's queue and a run's live side by side: neither replaces the other,
// and while the window waits for the step only the step's events are taken.
TEST(ReceiverSlotTest, StepAndRunQueuesAreSeparate) {
  ReceiverSlot slot;
  ProgressChannel run = open_progress_queue();
  ProgressChannel step = open_progress_queue();
  slot.park(std::move(run.receiver));
  slot.park_step(std::move(step.receiver));
  run.sender.send(WorkerEvent::policy_ready({}));
  step.sender.send(WorkerEvent::workbench_opened());
  // take_step_results reads only the step queue, so the run's policy_ready is still waiting
  // afterwards.
  EXPECT_EQ(tags(slot.take_step_results()), std::vector{WorkerEventTag::WorkbenchOpened});
  step.sender.send(WorkerEvent::environment_checked({}));
  // take_waiting returns the step's events before the run's, even though the run's event was sent
  // first.
  EXPECT_EQ(tags(slot.take_waiting()),
            (std::vector{WorkerEventTag::EnvironmentChecked, WorkerEventTag::PolicyReady}));

  // A later step replaces the earlier step's queue, not the run's.
  ProgressChannel later = open_progress_queue();
  slot.park_step(std::move(later.receiver));
  EXPECT_FALSE(step.sender.receiver_alive());
  EXPECT_TRUE(run.sender.receiver_alive());
  // drop closes only the run's queue; the later step's queue stays open.
  slot.drop();
  EXPECT_FALSE(run.sender.receiver_alive());
  EXPECT_TRUE(later.sender.receiver_alive());
}

TEST(ReceiverSlotTest, EmptySlotGivesNothing) {
  ReceiverSlot slot;
  EXPECT_FALSE(slot.has_receiver());
  // With nothing parked, take_waiting returns an empty list instead of failing.
  EXPECT_TRUE(slot.take_waiting().empty());
}

}  // namespace
}  // namespace velmo
