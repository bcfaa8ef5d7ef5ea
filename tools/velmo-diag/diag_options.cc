/*
 * Holds the command-line helpers the diag commands share: "--name value" parsing, removal of a
 * repeatable option, strict unsigned decimals, the default assistant path, and the policy origin
 * under this build's plain-HTTP rule. args[0] is always the command, so each option scan starts at
 * index 1 and steps by two.
 */
#include "velmo-diag/diag_options.h"

#include <algorithm>
#include <charconv>

#include "network/bootstrap_policy.h"
#include "platform/file_system.h"
#include "platform/windows_path.h"

namespace velmo::diag {

namespace {

#ifdef _WIN32
// The assistant's file name carries .exe only on Windows.
constexpr char kAssistantProgramName[] = "velmo-assistant.exe";
#else
constexpr char kAssistantProgramName[] = "velmo-assistant";
#endif

}  // namespace

std::optional<std::map<std::string, std::string>> parse_options(
    const std::vector<std::string>& args,
    const std::vector<std::string>& known) {
  std::map<std::string, std::string> options;
  // Example: {"logs","--tail"} gives i=1, a known name, but i+1=2 is not below size 2, so the
  // result is nullopt.
  for (size_t i = 1; i < args.size(); i += 2) {
    const std::string& name = args[i];
    const bool is_known = std::find(known.begin(), known.end(), name) != known.end();
    if (!is_known || i + 1 >= args.size() || options.contains(name)) {
      return std::nullopt;
    }
    options[name] = args[i + 1];
  }
  return options;
}

// Example: {"cmd","--x","a","--y","b","--x","c"} with name "--x" yields {"a","c"} and leaves args
// as {"cmd","--y","b"}. Other pairs are copied in order, including a trailing name without a
// value.
std::optional<std::vector<std::string>> take_repeated_option(std::vector<std::string>& args,
                                                             const std::string& name) {
  std::vector<std::string> values;
  std::vector<std::string> rest;
  if (!args.empty()) {
    rest.push_back(args[0]);
  }
  for (size_t i = 1; i < args.size(); i += 2) {
    if (args[i] != name) {
      rest.push_back(args[i]);
      if (i + 1 < args.size()) {
        rest.push_back(args[i + 1]);
      }
      continue;
    }
    if (i + 1 >= args.size()) {
      // Returning here skips the assignment below, so args stays untouched when a value is
      // missing.
      return std::nullopt;
    }
    values.push_back(args[i + 1]);
  }
  args = std::move(rest);
  return values;
}

std::optional<uint64_t> parse_u64(const std::string& text) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars rejects a leading sign or space, and overflow (for example "18446744073709551616")
  // reports result_out_of_range; `ptr != end` rejects trailing text such as "12a".
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || ptr != end) {
    return std::nullopt;
  }
  return value;
}

OsResult<std::string> assistant_beside_tool() {
  OsResult<std::string> tool = running_program_file();
  if (!tool) {
    return tool;
  }
  // When the tool's path has no parent, an empty directory is passed to path_join.
  return path_join(parent_path(*tool).value_or(""), kAssistantProgramName);
}

LauncherSource launcher_source_option(const std::map<std::string, std::string>& options) {
  const auto assistant = options.find("--assistant");
  return assistant != options.end() ? launcher_source_at(assistant->second)
                                    : launcher_source_named(assistant_beside_tool);
}

HttpEndpoints build_http_endpoints() {
  // VELMO_DIAG_HTTP_ENDPOINT_ALLOWED is fixed when the build is configured.
  return VELMO_DIAG_HTTP_ENDPOINT_ALLOWED ? HttpEndpoints::kAllowed : HttpEndpoints::kRefused;
}

Result<std::string> policy_origin_option(const std::map<std::string, std::string>& options,
                                         HttpEndpoints http_endpoints) {
  const auto endpoint = options.find("--endpoint");
  if (endpoint == options.end()) {
    return built_in_policy_origin();
  }
  const std::string& origin = endpoint->second;
  if (http_endpoints == HttpEndpoints::kRefused && origin.starts_with("http://")) {
    return fail("velmo-diag: this release build refuses the plain-HTTP endpoint " + origin +
                ": use https://, or a build configured with VELMO_ALLOW_HTTP_POLICY_ORIGIN=ON");
  }
  return origin;
}

}  // namespace velmo::diag
