/*
 * Implements the recover command. It first requires that the Workbench is not running, then
 * restores an interrupted update in the install directory, using the download directory, and
 * prints one JSON object per recovery action. On success it ends with {"action":"none"} when
 * nothing was done and then {"state":"installed","version":...}. On failure it prints
 * {"state":"unrecovered"} and writes the error to `err`.
 */
#include "velmo-diag/diag_recover.h"

#include <nlohmann/json.hpp>

#include "environment/data_directory.h"
#include "install/in_use_check.h"
#include "install/interrupted_update_recovery.h"
#include "velmo-diag/diag_commands.h"
#include "velmo-diag/diag_options.h"

namespace velmo::diag {

namespace {

nlohmann::ordered_json action_json(const RecoveryAction& action) {
  // Any kind other than kRestored is printed as "setAside".
  const char* kind = action.kind == RecoveryAction::Kind::kRestored ? "restored" : "setAside";
  return {{"action", kind}, {"item", action.item}, {"from", action.from}, {"to", action.to}};
}

int print_unrecovered(std::ostream& out, std::ostream& err, const std::string& message) {
  tools::print_json(out, nlohmann::ordered_json{{"state", "unrecovered"}});
  // Flushed so the state line comes before the failure message on a shared console.
  out.flush();
  return tools::print_failure(err, message);
}

}  // namespace

int command_recover(const std::vector<std::string>& args,
                    std::ostream& out,
                    std::ostream& err,
                    const std::function<int(std::ostream&)>& usage) {
  const auto options = parse_options(args, {"--install-dir"});
  if (!options || !options->contains("--install-dir")) {
    return usage(err);
  }
  const std::string& install_dir = options->at("--install-dir");
  // As before an update: a program in use is never moved away.
  if (Status idle = ensure_workbench_not_running(install_dir); !idle) {
    return print_unrecovered(out, err, idle.error());
  }
  const RecoveryOutcome outcome =
      recover_interrupted_update(install_dir, download_directory_path());
  // Actions are printed before the status is tested, so work done before a failure is still
  // reported ahead of "unrecovered".
  for (const RecoveryAction& action : outcome.actions) {
    tools::print_json(out, action_json(action));
  }
  if (!outcome.status) {
    return print_unrecovered(out, err, outcome.status.error());
  }
  // "none" appears only for a successful run with no actions.
  if (outcome.actions.empty()) {
    tools::print_json(out, nlohmann::ordered_json{{"action", "none"}});
  }
  tools::print_json(out,
                    nlohmann::ordered_json{{"state", "installed"}, {"version", outcome.version}});
  return kExitSuccess;
}

}  // namespace velmo::diag
