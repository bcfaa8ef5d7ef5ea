#ifndef VELMO_PLATFORM_RUN_LOG_FORMAT_H_
#define VELMO_PLATFORM_RUN_LOG_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// The text rules of the run log, kept apart from its writer so that they can
// be tested on any machine: the file names, which old files go, the form of
// a line and what is taken out of it before it is written.

// A moment in UTC, to the millisecond.
struct LogTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// The moment `milliseconds_since_epoch` (Unix time) in UTC.
LogTime log_time_from_unix_ms(int64_t milliseconds_since_epoch);

// "20261213-050114-123Z-4242-quiet.log": UTC time first, so that the names
// of one mode sort by age, then the process id, then the run's mode.
std::string run_log_file_name(const LogTime& time, uint32_t process_id, std::string_view mode);

// Whether `name` is a run log file of `mode` as run_log_file_name makes them.
bool is_run_log_file_of_mode(std::string_view name, std::string_view mode);

// Whether `name` is a run log file of any mode.
bool is_run_log_file(std::string_view name);

// The newest run log among `names`, of any mode; nothing when none is one.
std::optional<std::string> newest_run_log(const std::vector<std::string>& names);

// The last `count` lines of a run log's text (the byte-order mark and line
// ends taken off), oldest first.
std::vector<std::string> last_log_lines(std::string_view text, size_t count);

// The names among `names` to delete before a new run of `mode` adds its file,
// so that `keep` files of that mode remain afterwards: the oldest first.
// Files of other modes are never chosen, so ten quick launches cannot push
// out the log of a failed install.
std::vector<std::string> run_logs_to_remove(const std::vector<std::string>& names,
                                            std::string_view mode,
                                            size_t keep);

// Whether a line is an error, which is still written once the file is full.
enum class LogSeverity { kEvent, kError };

// "2026-12-13T05:01:14.123Z T1234 download 开始下载 …", and "ERROR" before
// the text of an error; ends in CR LF for Notepad. Line breaks and other
// control characters in `text` become spaces, so one event is one line.
std::string format_log_line(const LogTime& time,
                            uint32_t thread_id,
                            std::string_view area,
                            LogSeverity severity,
                            std::string_view text);

// `text` with every URL in it made safe to keep: the user name and password
// of "scheme://user:pass@host" become "***", and a query string becomes
// "?***" unless it is one of `allowed_queries` (the policy's own fixed
// parameters, which say nothing about the user). Fragments go as well.
std::string redact_urls(std::string_view text, const std::vector<std::string>& allowed_queries);

}  // namespace velmo

#endif  // VELMO_PLATFORM_RUN_LOG_FORMAT_H_
