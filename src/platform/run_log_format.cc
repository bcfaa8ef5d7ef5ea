#include "platform/run_log_format.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <optional>

namespace velmo {

namespace {

constexpr std::string_view kLogSuffix = ".log";
// "20261213-050114-123Z-": the fixed-width time every name starts with.
constexpr size_t kTimePrefixLength = 21;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '+' || c == '-' ||
         c == '.';
}

// Where a URL written into a message ends: white space, quotes, brackets,
// and the full-width punctuation our messages put right after an address.
// Other non-ASCII text belongs to it: the installers' names are Chinese.
constexpr std::string_view kFullWidthEnds[] = {
    "\xEF\xBC\x8C",  // ，
    "\xE3\x80\x82",  // 。
    "\xEF\xBC\x9A",  // ：
    "\xEF\xBC\x9B",  // ；
    "\xEF\xBC\x88",  // （
    "\xEF\xBC\x89",  // ）
    "\xE3\x80\x81",  // 、
    "\xE2\x80\x9C",  // “
    "\xE2\x80\x9D",  // ”
};

bool ends_url(std::string_view rest) {
  const auto byte = static_cast<unsigned char>(rest.front());
  if (byte >= 0x80) {
    for (const std::string_view end : kFullWidthEnds) {
      if (rest.starts_with(end)) {
        return true;
      }
    }
    return false;
  }
  const char c = rest.front();
  return byte <= 0x20 || byte == 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' ||
         c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == ',';
}

bool matches_time_prefix(std::string_view name) {
  // YYYYMMDD-HHMMSS-mmmZ-
  static constexpr std::string_view kShape = "dddddddd-dddddd-dddZ-";
  if (name.size() < kShape.size()) {
    return false;
  }
  for (size_t i = 0; i < kShape.size(); ++i) {
    if (kShape[i] == 'd' ? !is_digit(name[i]) : name[i] != kShape[i]) {
      return false;
    }
  }
  return true;
}

// The URL `url` (scheme included) with its secrets taken out.
std::string redact_one_url(std::string_view url, const std::vector<std::string>& allowed_queries) {
  const size_t authority_start = url.find("://") + 3;
  // A password may itself hold "/" or "@": everything up to the last "@"
  // before the query counts as the user's, even if that hides a path.
  const size_t query_start = std::min(url.find_first_of("?#", authority_start), url.size());
  const size_t at = url.substr(0, query_start).rfind('@');
  const size_t host_start =
      (at != std::string_view::npos && at >= authority_start) ? at + 1 : authority_start;
  std::string out(url.substr(0, authority_start));
  if (host_start != authority_start) {
    out += "***@";
  }
  size_t authority_end = url.find_first_of("/?#", host_start);
  if (authority_end == std::string_view::npos) {
    authority_end = url.size();
  }
  out += url.substr(host_start, authority_end - host_start);
  std::string_view rest = url.substr(authority_end);
  const size_t fragment = rest.find('#');
  if (fragment != std::string_view::npos) {
    rest = rest.substr(0, fragment);
  }
  const size_t query = rest.find('?');
  if (query == std::string_view::npos) {
    out += rest;
    return out;
  }
  out += rest.substr(0, query + 1);
  const std::string_view query_text = rest.substr(query + 1);
  const bool allowed = std::find(allowed_queries.begin(), allowed_queries.end(), query_text) !=
                       allowed_queries.end();
  out += allowed ? query_text : std::string_view("***");
  return out;
}

}  // namespace

LogTime log_time_from_unix_ms(int64_t milliseconds_since_epoch) {
  using namespace std::chrono;
  const sys_time<milliseconds> moment{milliseconds(milliseconds_since_epoch)};
  const sys_days day = floor<days>(moment);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> clock{moment - day};
  LogTime time;
  time.year = static_cast<int>(date.year());
  time.month = static_cast<int>(static_cast<unsigned>(date.month()));
  time.day = static_cast<int>(static_cast<unsigned>(date.day()));
  time.hour = static_cast<int>(clock.hours().count());
  time.minute = static_cast<int>(clock.minutes().count());
  time.second = static_cast<int>(clock.seconds().count());
  time.millisecond = static_cast<int>(clock.subseconds().count());
  return time;
}

std::string run_log_file_name(const LogTime& time, uint32_t process_id, std::string_view mode) {
  char prefix[64];
  std::snprintf(prefix, sizeof(prefix), "%04d%02d%02d-%02d%02d%02d-%03dZ-%u-", time.year,
                time.month, time.day, time.hour, time.minute, time.second, time.millisecond,
                static_cast<unsigned>(process_id));
  std::string name(prefix);
  name += mode;
  name += kLogSuffix;
  return name;
}

namespace {

// The mode part of a run log's name; nothing for any other name.
std::optional<std::string_view> mode_of_run_log(std::string_view name) {
  if (!matches_time_prefix(name) || !name.ends_with(kLogSuffix)) {
    return std::nullopt;
  }
  std::string_view rest = name.substr(kTimePrefixLength);
  rest.remove_suffix(kLogSuffix.size());
  size_t digits = 0;
  while (digits < rest.size() && is_digit(rest[digits])) {
    ++digits;
  }
  if (digits == 0 || digits + 1 >= rest.size() || rest[digits] != '-') {
    return std::nullopt;
  }
  return rest.substr(digits + 1);
}

}  // namespace

bool is_run_log_file_of_mode(std::string_view name, std::string_view mode) {
  const std::optional<std::string_view> found = mode_of_run_log(name);
  return found && *found == mode;
}

bool is_run_log_file(std::string_view name) {
  return mode_of_run_log(name).has_value();
}

std::optional<std::string> newest_run_log(const std::vector<std::string>& names) {
  std::optional<std::string> newest;
  for (const std::string& name : names) {
    // The fixed-width time comes first, so the greatest name is the newest.
    if (is_run_log_file(name) && (!newest || name > *newest)) {
      newest = name;
    }
  }
  return newest;
}

std::vector<std::string> last_log_lines(std::string_view text, size_t count) {
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
  }
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    lines.emplace_back(line);
    if (end == std::string_view::npos) {
      break;
    }
    text.remove_prefix(end + 1);
  }
  if (lines.size() > count) {
    lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
  }
  return lines;
}

std::vector<std::string> run_logs_to_remove(const std::vector<std::string>& names,
                                            std::string_view mode,
                                            size_t keep) {
  std::vector<std::string> of_mode;
  for (const std::string& name : names) {
    if (is_run_log_file_of_mode(name, mode)) {
      of_mode.push_back(name);
    }
  }
  // The new file is one of the `keep`.
  const size_t may_stay = keep == 0 ? 0 : keep - 1;
  if (of_mode.size() <= may_stay) {
    return {};
  }
  std::sort(of_mode.begin(), of_mode.end());
  of_mode.resize(of_mode.size() - may_stay);
  return of_mode;
}

std::string format_log_line(const LogTime& time,
                            uint32_t thread_id,
                            std::string_view area,
                            LogSeverity severity,
                            std::string_view text) {
  char prefix[96];
  std::snprintf(prefix, sizeof(prefix), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ T%u ", time.year,
                time.month, time.day, time.hour, time.minute, time.second, time.millisecond,
                static_cast<unsigned>(thread_id));
  std::string line(prefix);
  line += area;
  line += severity == LogSeverity::kError ? " ERROR " : " ";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    line.push_back(byte < 0x20 || byte == 0x7f ? ' ' : c);
  }
  line += "\r\n";
  return line;
}

std::string redact_urls(std::string_view text, const std::vector<std::string>& allowed_queries) {
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  size_t search = 0;
  while (true) {
    const size_t marker = text.find("://", search);
    if (marker == std::string_view::npos) {
      break;
    }
    size_t start = marker;
    while (start > copied && is_scheme_char(text[start - 1])) {
      --start;
    }
    size_t end = marker + 3;
    while (end < text.size() && !ends_url(text.substr(end))) {
      ++end;
    }
    if (start == marker) {
      // "://" with no scheme before it is not an address.
      search = marker + 3;
      continue;
    }
    out += text.substr(copied, start - copied);
    out += redact_one_url(text.substr(start, end - start), allowed_queries);
    copied = end;
    search = end;
  }
  out += text.substr(copied);
  return out;
}

}  // namespace velmo
