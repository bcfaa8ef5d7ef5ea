/*
 * Runs the launch command: it reads the install directory and an optional endpoint, calls the
 * launch flow with a queue sender, then drains the queue and prints only the terminal event it
 * found as JSON. Only LaunchSucceeded exits with success; any other terminal event's message goes
 * to `err`.
 */
#include "velmo-diag/diag_launch.h"

#include <optional>
#include <utility>

#include "app/launch_worker.h"
#include "app/progress_queue.h"
#include "velmo-diag/diag_commands.h"
#include "velmo-diag/diag_install.h"
#include "velmo-diag/diag_options.h"

namespace velmo::diag {

int command_launch(const std::vector<std::string>& args,
                   std::ostream& out,
                   std::ostream& err,
                   const std::function<int(std::ostream&)>& usage,
                   HttpEndpoints http_endpoints) {
  const auto options = parse_options(args, {"--install-dir", "--endpoint"});
  if (!options || !options->contains("--install-dir")) {
    return usage(err);
  }
  const Result<std::string> endpoint = policy_origin_option(*options, http_endpoints);
  if (!endpoint) {
    return tools::print_failure(err, endpoint.error());
  }
  LaunchServices services = default_launch_services();
  // Default launch services, except that the policy fetch is bound to the chosen origin.
  services.fetch_policy_within = launch_policy_fetch(*endpoint);
  ProgressChannel channel = open_progress_queue();
  // Called on this thread; the queue is read only after it returns, so only events queued by then
  // are seen.
  run_launch(options->at("--install-dir"), channel.sender, services);
  std::optional<WorkerEvent> last;
  // The loop stops at the first empty poll; non-terminal events are dropped unprinted, and if
  // several terminal events were queued, the last one wins.
  while (std::optional<WorkerEvent> event = channel.receiver.try_receive()) {
    if (event->is_terminal()) {
      last = std::move(event);
    }
  }
  if (!last) {
    return tools::print_failure(err, "启动流程没有给出结果。");
  }
  tools::print_json(out, worker_event_json(*last));
  if (last->tag != WorkerEventTag::LaunchSucceeded) {
    out.flush();
    return tools::print_failure(err, last->message);
  }
  return kExitSuccess;
}

}  // namespace velmo::diag
