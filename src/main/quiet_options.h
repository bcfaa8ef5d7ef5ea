#ifndef VELMO_MAIN_QUIET_OPTIONS_H_
#define VELMO_MAIN_QUIET_OPTIONS_H_

#include <optional>
#include <string>
#include <vector>

namespace velmo {

// The text --help and an invalid unattended command line show.
extern const char kUsageText[];

// Whether the command line asks for the usage text ("--help" or "/?").
bool asks_for_usage(const std::vector<std::string>& args);

// Whether the command line asks for the unattended install ("--quiet").
bool asks_for_quiet(const std::vector<std::string>& args);

// The unattended install's command line, read strictly: the windowed modes
// pass over what they do not know, but a deployment that mistypes a switch
// must hear about it instead of installing somewhere unexpected.
struct QuietOptions {
  std::optional<std::string> install_dir;
  std::optional<std::string> log_path;
  std::optional<std::string> wait_for_process;
};

// Accepts the program path, "--quiet", and "--install-dir PATH", "--log
// PATH", "--wait-for-process PID" once each; nothing for anything else, a
// switch without its value or a value that is itself a switch.
std::optional<QuietOptions> parse_quiet_options(const std::vector<std::string>& args);

}  // namespace velmo

#endif  // VELMO_MAIN_QUIET_OPTIONS_H_
