/*
 * Runs the install command: it reads the options, picks the policy origin, fetches and verifies
 * the release, and then runs the installation on a worker thread while the calling thread prints
 * each worker event as one JSON object. Both threads share one progress channel. The worker holds
 * its sender, and the calling thread polls its receiver until a terminal event arrives, then joins
 * the worker. The installation inputs come from an environment check against the verified release,
 * taken before the thread starts. The exit code follows the terminal event: only InstallCompleted
 * succeeds, and any other terminal event's message goes to `err`.
 */
#include "velmo-diag/diag_install.h"

#include <chrono>
#include <optional>
#include <thread>

#include "app/pipeline_services.h"
#include "app/progress_queue.h"
#include "app/workers.h"
#include "environment/environment_check.h"
#include "environment/policy_trust_store.h"
#include "network/bootstrap_policy.h"
#include "network/verified_release.h"
#include "velmo-diag/diag_commands.h"
#include "velmo-diag/diag_options.h"

namespace velmo::diag {

namespace {

// Tags whose `component` field is printed; worker_event_json adds the "component" key only for
// these.
bool carries_component(WorkerEventTag tag) {
  return tag == WorkerEventTag::Progress || tag == WorkerEventTag::Installing ||
         tag == WorkerEventTag::ComponentInstalled || tag == WorkerEventTag::ComponentDownloaded;
}

// Tags whose `message` is printed; Progress and Installing are in both lists, so they carry a
// component and a message.
bool carries_message(WorkerEventTag tag) {
  return tag == WorkerEventTag::PolicyFailed || tag == WorkerEventTag::Progress ||
         tag == WorkerEventTag::Installing || tag == WorkerEventTag::InstallFailed ||
         tag == WorkerEventTag::LaunchFailed || tag == WorkerEventTag::WorkbenchOpenFailed;
}

// The run's inputs as the window would take them from a fresh check
// against the release of the accepted policy.
InstallationInputs inputs_from_check(const std::string& install_dir,
                                     const VerifiedRelease& release) {
  const EnvironmentCheck check = check_environment(install_dir, release);
  // The two flags record whether the check's report finds the WebView2 runtime and the Workbench
  // already present; the install directory and the release pass through unchanged.
  return InstallationInputs{install_dir, check.report.present.contains(Component::WebView2Runtime),
                            check.report.present.contains(Component::Workbench), release};
}

// Prints events as they arrive until the terminal one; returns it.
WorkerEvent print_until_terminal(EventReceiver& receiver, std::ostream& out) {
  // try_receive does not block, so an empty queue costs a 20 ms sleep before the next poll; this
  // returns only once the worker sends a terminal event.
  for (;;) {
    std::optional<WorkerEvent> event = receiver.try_receive();
    if (!event) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    // Printing comes before the terminal test, so the terminal event is printed too.
    tools::print_json(out, worker_event_json(*event));
    if (event->is_terminal()) {
      return std::move(*event);
    }
  }
}

}  // namespace

// ordered_json keeps insertion order, so a Progress event prints as event, component, percent,
// message, and a tag in neither list prints only its event name.
nlohmann::ordered_json worker_event_json(const WorkerEvent& event) {
  nlohmann::ordered_json json;
  json["event"] = worker_event_name(event.tag);
  if (carries_component(event.tag)) {
    json["component"] = static_cast<uint32_t>(event.component);
  }
  if (event.tag == WorkerEventTag::Progress) {
    json["percent"] = event.percent;
  }
  if (carries_message(event.tag)) {
    json["message"] = event.message;
  }
  return json;
}

int command_install(const std::vector<std::string>& args,
                    std::ostream& out,
                    std::ostream& err,
                    const std::function<int(std::ostream&)>& usage,
                    HttpEndpoints http_endpoints) {
  // parse_options rejects unknown, repeated or valueless options; --install-dir is the one
  // required option.
  const auto options = parse_options(
      args, {"--install-dir", "--endpoint", "--assistant", "--webview2-wait-seconds"});
  if (!options || !options->contains("--install-dir")) {
    return usage(err);
  }
  const Result<std::string> origin = policy_origin_option(*options, http_endpoints);
  if (!origin) {
    return tools::print_failure(err, origin.error());
  }
  PipelineServices services =
      pipeline_services(install_services_with_assistant(launcher_source_option(*options)));
  if (const auto wait = options->find("--webview2-wait-seconds"); wait != options->end()) {
    const std::optional<uint64_t> seconds = parse_u64(wait->second);
    // Accepts 0 to 86400 seconds (one day); a non-number, a sign or anything larger is a usage
    // error.
    if (!seconds || *seconds > 86400) {
      return usage(err);
    }
    services.runtime_wait_limit = std::chrono::seconds(*seconds);
  }
  const Result<VerifiedRelease> release =
      fetch_bootstrap_policy_from(*origin, machine_policy_trust());
  if (!release) {
    return tools::print_failure(err, release.error());
  }
  ProgressChannel channel = open_progress_queue();
  // The inputs are computed here on the calling thread, and the sender is copied into the lambda
  // and moved into the worker; `services` is captured by reference, so it must outlive the thread,
  // which the join below ensures.
  std::thread worker([inputs = inputs_from_check(options->at("--install-dir"), *release),
                      sender = channel.sender, &services]() mutable {
    run_installation_worker(
        std::move(inputs), std::move(sender),
        [&services](const InstallationInputs& run_inputs, const EventSender& run_sender) {
          return run_installation(run_inputs, run_sender, services);
        });
  });
  const WorkerEvent last = print_until_terminal(channel.receiver, out);
  // The join comes after the terminal event, which is the last event the loop reads, and before
  // `services` goes out of scope.
  worker.join();
  if (last.tag != WorkerEventTag::InstallCompleted) {
    // Flushing `out` first makes the printed events appear ahead of the failure text when both
    // streams reach one console.
    out.flush();
    return tools::print_failure(err, last.message);
  }
  return kExitSuccess;
}

}  // namespace velmo::diag
