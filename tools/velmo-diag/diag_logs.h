#ifndef VELMO_TOOLS_VELMO_DIAG_DIAG_LOGS_H_
#define VELMO_TOOLS_VELMO_DIAG_DIAG_LOGS_H_

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace velmo::diag {

// velmo-diag logs [--tail N]: where the assistant's run logs are, as
// {"folder":...,"newest":PATH|null}; with --tail, then one {"line":...}
// per line of the newest file's last N lines. Fails when --tail is given
// and there is no log to read; `usage` reports a malformed command line.
int command_logs(const std::vector<std::string>& args,
                 std::ostream& out,
                 std::ostream& err,
                 const std::function<int(std::ostream&)>& usage);

}  // namespace velmo::diag

#endif  // VELMO_TOOLS_VELMO_DIAG_DIAG_LOGS_H_
