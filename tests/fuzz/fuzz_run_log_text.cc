// Fuzzes the run log's text rules: whatever a message holds, a password or
// token in a URL never reaches the file, making text safe twice changes
// nothing more, and every event stays one line.
//
// Input: text before, a line feed, a secret, a line feed, text after. The
// secret is put into a URL's password and query between the two texts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "platform/run_log_format.h"

namespace velmo::fuzz {
namespace {

const std::vector<std::string> kAllowed = {"version=0.0.0&target=windows&arch=x86_64"};

// Secrets the check can look for: long enough not to occur by chance in
// the fixed parts of the URL around them.
bool is_checkable_secret(std::string_view secret) {
  if (secret.size() < 6) {
    return false;
  }
  for (const char c : secret) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) {
      return false;
    }
  }
  return true;
}

void check_secret_is_taken_out(std::string_view before,
                               std::string_view secret,
                               std::string_view after) {
  if (!is_checkable_secret(secret) || before.find(secret) != std::string_view::npos ||
      after.find(secret) != std::string_view::npos) {
    return;
  }
  const std::string secret_text(secret);
  const std::string text = std::string(before) + " https://user:" + secret_text +
                           "@dl.example.com/v1/a.exe?token=" + secret_text + " " +
                           std::string(after);
  require(redact_urls(text, kAllowed).find(secret) == std::string::npos,
          "a URL's password and query never survive");
}

void check_text_rules(std::string_view text) {
  const std::string once = redact_urls(text, kAllowed);
  require(redact_urls(once, kAllowed) == once, "making text safe twice changes nothing more");
  if (text.find("://") == std::string_view::npos) {
    require(once == text, "text without a URL is left as it is");
  }
  const std::string line = format_log_line({}, 1, "area", LogSeverity::kEvent, text);
  require(line.ends_with("\r\n"), "a line ends in CR LF");
  require(line.find('\n') == line.size() - 1 && line.find('\r') == line.size() - 2,
          "an event is exactly one line");
  for (const std::string& tail : last_log_lines(text, 3)) {
    require(tail.find('\n') == std::string::npos, "a tail line holds no line feed");
  }
  require(last_log_lines(text, 3).size() <= 3, "the tail has at most the lines asked for");
}

}  // namespace
}  // namespace velmo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmo::fuzz;
  const std::string_view text = as_text(data, size);
  check_text_rules(text);
  const TextPair first = split_at_line_feed(text);
  const TextPair rest = split_at_line_feed(first.second);
  check_secret_is_taken_out(first.first, rest.first, rest.second);
  return 0;
}
