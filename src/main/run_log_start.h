#ifndef VELMO_MAIN_RUN_LOG_START_H_
#define VELMO_MAIN_RUN_LOG_START_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/run_options.h"
#include "platform/run_log.h"

namespace velmo {

// The mode a run's log files are named after, so that each keeps its own
// last runs: "quiet", "launch", "preview", "installer", "resume", "window".
std::string_view run_log_mode(const RunFlags& flags, bool quiet);

// Starts this run's log in the protected "logs" folder of the data
// directory. When that folder cannot be made the run goes on with a log
// that writes nothing.
std::unique_ptr<RunLog> start_assistant_run_log(std::string_view mode);

// The header support reads first: the assistant's version, the Windows
// version and build, whether the process is elevated, its command line and
// the policy's origin.
void log_run_header(const std::vector<std::string>& args);

// The install directory the run settled on, or that it found none.
void log_install_dir(const std::optional<std::string>& install_dir);

}  // namespace velmo

#endif  // VELMO_MAIN_RUN_LOG_START_H_
