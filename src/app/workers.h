#ifndef VELMO_APP_WORKERS_H_
#define VELMO_APP_WORKERS_H_

#include <functional>
#include <string>

#include "app/installation_pipeline.h"
#include "app/progress_queue.h"
#include "app/receiver_slot.h"
#include "network/verified_release.h"

namespace velmo {

using PolicyFetcher = std::function<Result<VerifiedRelease>()>;
using InstallationRunner = std::function<Status(const InstallationInputs&, const EventSender&)>;

// Thread bodies, callable directly so tests can run them synchronously.

// Fetches and validates the policy, then sends exactly one event:
// PolicyReady with the release, or PolicyFailed with the message.
void run_policy_worker(EventSender sender, const PolicyFetcher& fetch);

// Runs the installation; a failure becomes InstallFailed with its message
// (success has already sent InstallCompleted from inside the run).
void run_installation_worker(InstallationInputs inputs,
                             EventSender sender,
                             const InstallationRunner& run);

// Starters used by the window thread. A run's starter goes through
// start_worker; a step of the window's own through start_window_step.

// Opens a fresh queue, parks its receiving end in `slot` (closing the
// previous run's) and runs `body` with the sending end on a detached thread
// that nobody joins.
void start_worker(ReceiverSlot& slot, std::function<void(EventSender sender)> body);

void start_policy_worker(ReceiverSlot& slot, PolicyFetcher fetch = nullptr);
void start_installation_run(InstallationInputs inputs,
                            ReceiverSlot& slot,
                            InstallationRunner run = nullptr);
void start_launch(std::string install_dir, ReceiverSlot& slot);

// Runs `step` on a detached thread; the one event it returns reaches `slot`
// as the result of the step the window waits for (replacing any earlier
// step's queue).
void start_window_step(ReceiverSlot& slot, std::function<WorkerEvent()> step);

}  // namespace velmo

#endif  // VELMO_APP_WORKERS_H_
