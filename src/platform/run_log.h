#ifndef VELMO_PLATFORM_RUN_LOG_H_
#define VELMO_PLATFORM_RUN_LOG_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/run_log_format.h"

namespace velmo {

// The run log: one file per run of the assistant, for support to read when
// a user reports a failure. Anything may write to it from any thread through
// log_event and log_error; one writer thread puts the lines on disk, so a
// caller (the window thread above all) waits for nothing but a short lock.
// A log that cannot be made or written is simply silent: it never fails the
// run it describes.

// Each mode keeps its own last runs.
inline constexpr size_t kRunLogsKept = 10;
// Past this size only errors and the final line are written...
inline constexpr uint64_t kRunLogCapBytes = 1024 * 1024;
// ...and past this much more only the final line, so that even a flood of
// errors leaves the file readable.
inline constexpr uint64_t kRunLogErrorAllowance = 256 * 1024;

struct RunLogSetup {
  // The folder the files go in; made and protected by the caller. Empty
  // for a log that writes nothing.
  std::string folder;
  // The run's mode, part of the file name ("window", "quiet", ...).
  std::string mode;
  // Query strings that may stay in a logged URL (see redact_urls).
  std::vector<std::string> allowed_queries;
  size_t keep = kRunLogsKept;
  uint64_t cap_bytes = kRunLogCapBytes;
  uint64_t error_allowance = kRunLogErrorAllowance;
};

class RunLogWriter;

// The process's log while it lives: at most one at a time.
class RunLog {
 public:
  // Removes the oldest files of the mode beyond `keep`, creates this run's
  // file (UTF-8 with a byte-order mark) and starts the writer. When no file
  // can be made the log still takes lines and drops them.
  static std::unique_ptr<RunLog> start(const RunLogSetup& setup);

  // Finishes with a plain last line when finish was not called.
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // Sends the lines to `copy` as well: the file the caller of an unattended
  // run named. It gets its own byte-order mark, the first lines written
  // before it came (up to 64 KiB: the header and the start), then every
  // line from here on.
  void add_copy(File copy);

  // Writes `final_line` (even past the cap), waits until every line is
  // written and the files are flushed, and stops taking lines.
  void finish(std::string_view final_line);

  // This run's file; empty when none could be made.
  const std::string& path() const { return path_; }

 private:
  RunLog(std::shared_ptr<RunLogWriter> writer, std::string path);

  std::shared_ptr<RunLogWriter> writer_;
  std::string path_;
  bool finished_ = false;
};

// One event of `area` ("policy", "download", "install", ...). Nothing
// happens when no log runs. URLs in `text` are made safe first.
void log_event(std::string_view area, std::string_view text);

// The same for a failure or a refusal: still written once the file is full.
void log_error(std::string_view area, std::string_view text);

// The path of the running log's file; empty when none runs.
std::string current_run_log_path();

}  // namespace velmo

#endif  // VELMO_PLATFORM_RUN_LOG_H_
