/*
 * Tests the worker entry points. run_policy_worker and run_installation_worker run on the calling
 * thread and turn their callable's result into events on a sender. The start_* functions run the
 * same work on another thread and deliver through a ReceiverSlot, and a later policy run replaces
 * the earlier run's queue. Gate and wait_for_events let the tests hold threads back and poll for
 * events with a deadline.
 */
#include "app/workers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmo {
namespace {

const VerifiedRelease kRelease{"1.4.0", "https://localhost/v1/downloads/x.package",
                               std::string(64, 'A'), 1234};

TEST(PolicyWorkerTest, SuccessSendsPolicyReadyWithTheRelease) {
  ProgressChannel channel = open_progress_queue();
  // The worker runs synchronously, so its single event is already queued when try_receive is
  // called, and nothing else follows it.
  run_policy_worker(channel.sender, [] { return Result<VerifiedRelease>(kRelease); });
  auto event = channel.receiver.try_receive();
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->tag, WorkerEventTag::PolicyReady);
  EXPECT_EQ(event->release, kRelease);
  EXPECT_FALSE(channel.receiver.try_receive().has_value());
}

TEST(PolicyWorkerTest, FailureSendsPolicyFailedWithoutARelease) {
  ProgressChannel channel = open_progress_queue();
  // A failure passes its message through unchanged and carries no release.
  run_policy_worker(channel.sender,
                    [] { return Result<VerifiedRelease>(fail("连接正式更新服务失败：x")); });
  auto event = channel.receiver.try_receive();
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->tag, WorkerEventTag::PolicyFailed);
  EXPECT_EQ(event->message, "连接正式更新服务失败：x");
  EXPECT_FALSE(event->release.has_value());
}

TEST(InstallationWorkerTest, FailureBecomesInstallFailed) {
  ProgressChannel channel = open_progress_queue();
  // The install directory reaches the callable, as the expected message shows.
  run_installation_worker(InstallationInputs{"D:\\IDE"}, channel.sender,
                          [](const InstallationInputs& inputs, const EventSender&) -> Status {
                            return fail("安装失败：" + inputs.install_dir);
                          });
  auto event = channel.receiver.try_receive();
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->tag, WorkerEventTag::InstallFailed);
  EXPECT_EQ(event->message, "安装失败：D:\\IDE");
}

// On success the worker sends nothing of its own, so only the events the callable sent arrive.
TEST(InstallationWorkerTest, SuccessAddsNothingAfterTheRunsOwnEvents) {
  ProgressChannel channel = open_progress_queue();
  run_installation_worker(InstallationInputs{}, channel.sender,
                          [](const InstallationInputs&, const EventSender& sender) -> Status {
                            sender.send(WorkerEvent::install_completed());
                            return ok();
                          });
  auto event = channel.receiver.try_receive();
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->tag, WorkerEventTag::InstallCompleted);
  EXPECT_FALSE(channel.receiver.try_receive().has_value());
}

// Holds the worker threads until the test lets them go.
class Gate {
 public:
  // Blocks until open() is called. The predicate also covers an open() that happens before wait()
  // and spurious wakeups.
  void wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return open_; });
  }
  // The flag is set under the lock and notified after the lock is released, so waiters wake to a
  // flag they can see.
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

// Polls every 5 ms for up to 10 seconds and returns fewer than count events on timeout, so callers
// assert the size.
std::vector<WorkerEvent> wait_for_events(ReceiverSlot& slot, size_t count) {
  std::vector<WorkerEvent> events;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (events.size() < count && std::chrono::steady_clock::now() < deadline) {
    for (WorkerEvent& event : slot.take_waiting()) {
      events.push_back(std::move(event));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return events;
}

TEST(StartPolicyWorkerTest, RecheckDiscardsTheEarlierRunsAnswer) {
  // The gate is shared with the worker's lambda, so it stays alive even if that thread outlives
  // the test body.
  auto gate = std::make_shared<Gate>();
  ReceiverSlot slot;
  start_policy_worker(slot, [gate] {
    gate->wait();
    return Result<VerifiedRelease>(fail("earlier run"));
  });
  // The second start replaces the slot's queue, so the first worker, still held at the gate, sends
  // into a queue nobody reads.
  start_policy_worker(slot, [] { return Result<VerifiedRelease>(fail("later run")); });

  const std::vector<WorkerEvent> first = wait_for_events(slot, 1);
  // The gate opens only after the later run's answer has arrived, so the earlier run cannot answer
  // first.
  gate->open();
  // Give the earlier worker time to send; its event must not arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::vector<WorkerEvent> all = first;
  for (WorkerEvent& event : slot.take_waiting()) {
    all.push_back(std::move(event));
  }
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].message, "later run");
}

TEST(StartInstallationRunTest, RunsOnAWorkerThreadWithACopyOfTheInputs) {
  ReceiverSlot slot;
  const std::thread::id window_thread = std::this_thread::get_id();
  // The inputs are a temporary used on another thread, so the run must hold its own copy. The
  // message proves both install_dir and webview2_present arrived.
  start_installation_run(
      InstallationInputs{"E:\\工作台", true, false}, slot,
      [window_thread](const InstallationInputs& inputs, const EventSender&) -> Status {
        // A run on the calling thread would give a different message and fail the comparison.
        if (std::this_thread::get_id() == window_thread) {
          return fail("ran on the window thread");
        }
        return fail(inputs.install_dir + (inputs.webview2_present ? " webview2" : ""));
      });
  const std::vector<WorkerEvent> events = wait_for_events(slot, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].tag, WorkerEventTag::InstallFailed);
  EXPECT_EQ(events[0].message, "E:\\工作台 webview2");
}

TEST(StartWindowStepTest, RunsOnAWorkerThreadAndAnswersAsTheStep) {
  ReceiverSlot slot;
  ProgressChannel run = open_progress_queue();
  // A run's queue is parked first so the test can check that the step does not replace it.
  slot.park(std::move(run.receiver));
  const std::thread::id window_thread = std::this_thread::get_id();
  start_window_step(slot, [window_thread] {
    return std::this_thread::get_id() == window_thread
               ? WorkerEvent::workbench_open_failed("ran on the window thread")
               : WorkerEvent::workbench_opened();
  });
  std::vector<WorkerEvent> events;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (events.empty() && std::chrono::steady_clock::now() < deadline) {
    // Step answers come through take_step_results, not take_waiting.
    events = slot.take_step_results();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].tag, WorkerEventTag::WorkbenchOpened);
  EXPECT_TRUE(run.sender.receiver_alive()) << "the run's queue stays";
}

}  // namespace
}  // namespace velmo
