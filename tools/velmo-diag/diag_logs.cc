/*
 * Implements the logs command. It prints the run-log folder and the path of its newest run log (or
 * null) as one JSON object. With --tail N, it then reads that log, up to the size cap, and prints
 * its last N lines, one {"line":...} object each.
 */
#include "velmo-diag/diag_logs.h"

#include <nlohmann/json.hpp>

#include <optional>

#include "common/console_tool.h"
#include "environment/data_directory.h"
#include "platform/file_system.h"
#include "platform/os_error.h"
#include "platform/run_log.h"
#include "platform/run_log_format.h"
#include "velmo-diag/diag_options.h"

namespace velmo::diag {

namespace {

// A whole log at its cap, with room for the errors past it, fits well
// within this.
constexpr size_t kLargestLogRead = 4 * 1024 * 1024;

}  // namespace

int command_logs(const std::vector<std::string>& args,
                 std::ostream& out,
                 std::ostream& err,
                 const std::function<int(std::ostream&)>& usage) {
  const auto options = parse_options(args, {"--tail"});
  if (!options) {
    return usage(err);
  }
  std::optional<uint64_t> tail;
  // --tail must be an unsigned decimal; "0" is accepted and passed on as a count of zero.
  if (const auto given = options->find("--tail"); given != options->end()) {
    tail = parse_u64(given->second);
    if (!tail) {
      return usage(err);
    }
  }
  const std::string folder = log_directory_path();
  const std::optional<std::string> newest = newest_run_log(directory_names(folder));
  nlohmann::ordered_json json;
  json["folder"] = folder;
  json["newest"] = newest ? nlohmann::ordered_json(path_join(folder, *newest)) : nullptr;
  // The location is printed before any reading, so it appears even when the tail step then fails.
  tools::print_json(out, json);
  if (!tail) {
    return tools::kExitSuccess;
  }
  // Without a newest log, --tail fails after the location object has already shown "newest": null.
  if (!newest) {
    return tools::print_failure(err, "没有找到运行日志。");
  }
  // The read is bounded by kLargestLogRead (4 MiB).
  const OsResult<std::string> text = read_small_file(path_join(folder, *newest), kLargestLogRead);
  if (!text) {
    return tools::print_failure(err, phrase_with_error("读取运行日志失败", text.error()));
  }
  // last_log_lines picks the lines; each one is printed as its own JSON object.
  for (const std::string& line : last_log_lines(*text, static_cast<size_t>(*tail))) {
    tools::print_json(out, nlohmann::ordered_json{{"line", line}});
  }
  return tools::kExitSuccess;
}

}  // namespace velmo::diag
