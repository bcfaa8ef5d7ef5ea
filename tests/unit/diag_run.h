#ifndef VELMO_TESTS_UNIT_DIAG_RUN_H_
#define VELMO_TESTS_UNIT_DIAG_RUN_H_

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "velmo-diag/diag_commands.h"

namespace velmo::diag {

// One velmo-diag run in the test's process: exit code and both outputs.
struct DiagRun {
  int code;
  std::string out;
  std::string err;
};

inline DiagRun run(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int code = run_diag(args, out, err);
  return {code, out.str(), err.str()};
}

// The same under a rule for plain-HTTP endpoints other than this build's.
inline DiagRun run_under(HttpEndpoints http_endpoints, const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int code = run_diag_under(http_endpoints, args, out, err);
  return {code, out.str(), err.str()};
}

// Each line of a run's output, parsed: velmo-diag prints one JSON object
// per line.
inline std::vector<nlohmann::json> json_lines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(nlohmann::json::parse(line));
  }
  return lines;
}

}  // namespace velmo::diag

#endif  // VELMO_TESTS_UNIT_DIAG_RUN_H_
