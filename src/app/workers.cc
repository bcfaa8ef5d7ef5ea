/*
 * Starts the background work on detached threads and hands each thread's events back to the window
 * through a progress queue. Every starter opens a fresh queue, parks its receiving end in the
 * caller's ReceiverSlot before the thread exists, and then gives the sending end to the thread.
 * Runs park with park and window steps with park_step, so the two kinds replace their earlier
 * queues separately. The policy and installation starters fall back to the real fetcher or runner
 * when passed an empty function.
 */
#include "app/workers.h"

#include <thread>
#include <utility>

#include "app/launch_worker.h"
#include "app/pipeline_services.h"
#include "environment/policy_trust_store.h"
#include "network/bootstrap_policy.h"

namespace velmo {

void run_policy_worker(EventSender sender, const PolicyFetcher& fetch) {
  Result<VerifiedRelease> release = fetch();
  // A failed fetch sends exactly one PolicyFailed and returns, so PolicyReady is never sent after
  // it.
  if (!release) {
    sender.send(WorkerEvent::policy_failed(std::move(release.error())));
    return;
  }
  sender.send(WorkerEvent::policy_ready(std::move(*release)));
}

void run_installation_worker(InstallationInputs inputs,
                             EventSender sender,
                             const InstallationRunner& run) {
  // Only a failed run sends anything here; on success the runner has already sent its own events.
  if (Status result = run(inputs, sender); !result) {
    sender.send(WorkerEvent::install_failed(std::move(result.error())));
  }
}

namespace {

void run_detached(EventSender sender, std::function<void(EventSender sender)> body) {
  // The thread owns moved copies of the sender and the body, and nobody joins it, so the body may
  // only use what it captured by value. The lambda is mutable so that the sender can be moved on
  // into the body.
  std::thread([sender = std::move(sender), body = std::move(body)]() mutable {
    body(std::move(sender));
  }).detach();
}

}  // namespace

void start_worker(ReceiverSlot& slot, std::function<void(EventSender sender)> body) {
  ProgressChannel channel = open_progress_queue();
  // Parking before the thread starts means the slot already holds this receiver when the first
  // event is sent.
  slot.park(std::move(channel.receiver));
  run_detached(std::move(channel.sender), std::move(body));
}

void start_policy_worker(ReceiverSlot& slot, PolicyFetcher fetch) {
  if (!fetch) {
    // An empty fetcher is replaced by the real bootstrap-policy fetch against the machine's policy
    // trust.
    fetch = [] { return fetch_bootstrap_policy(machine_policy_trust()); };
  }
  start_worker(slot, [fetch = std::move(fetch)](EventSender sender) {
    run_policy_worker(std::move(sender), fetch);
  });
}

void start_installation_run(InstallationInputs inputs, ReceiverSlot& slot, InstallationRunner run) {
  if (!run) {
    run = [](const InstallationInputs& run_inputs, const EventSender& sender) {
      return run_installation(run_inputs, sender);
    };
  }
  start_worker(slot, [inputs = std::move(inputs), run = std::move(run)](EventSender sender) {
    run_installation_worker(inputs, std::move(sender), run);
  });
}

void start_launch(std::string install_dir, ReceiverSlot& slot) {
  start_worker(slot, [install_dir = std::move(install_dir)](EventSender sender) {
    run_launch_worker(install_dir, std::move(sender));
  });
}

void start_window_step(ReceiverSlot& slot, std::function<WorkerEvent()> step) {
  ProgressChannel channel = open_progress_queue();
  // park_step, not park: a step's single result is not terminal, and the next step replaces this
  // queue.
  slot.park_step(std::move(channel.receiver));
  run_detached(std::move(channel.sender),
               [step = std::move(step)](EventSender sender) { sender.send(step()); });
}

}  // namespace velmo
