/*
 * Builds the exact text a policy signature covers, one name=value line per field after a fixed
 * format line, through a writer that remembers any value holding a line break and then yields
 * nothing.
 */
#include "network/signed_policy_message.h"

#include <string_view>
#include <utility>

#include "platform/ascii.h"

namespace velmo {

namespace {

class MessageWriter {
 public:
  explicit MessageWriter(std::string_view first_line) { text_.append(first_line).append("\n"); }

  // One "name=value" line; a value holding a line break spoils the whole
  // text.
  void line(std::string_view name, std::string_view value) {
    // Later lines are still appended after a break, but take gives nothing once the flag is set.
    if (value.find_first_of("\r\n") != std::string_view::npos) {
      broken_ = true;
      return;
    }
    text_.append(name).append("=").append(value).append("\n");
  }

  // Rvalue-qualified, so the text is moved out and the writer used up.
  std::optional<std::string> take() && {
    if (broken_) {
      return std::nullopt;
    }
    return std::move(text_);
  }

 private:
  std::string text_;
  bool broken_ = false;
};

}  // namespace

std::optional<std::string> signed_policy_message(const BootstrapPolicy& policy,
                                                 uint64_t serial,
                                                 uint64_t expires) {
  MessageWriter message(kSignedPolicyFormatLine);
  message.line("currentVersion", policy.current_version);
  message.line("minSupportedVersion", policy.min_supported_version);
  message.line("latestVersion", policy.latest_version);
  message.line("downloadUrl", policy.download_url);
  // Upper-cased so the signed text does not depend on the digest's letter case in the document.
  message.line("updateSha256", to_ascii_upper(policy.update_sha256));
  // An absent size still writes "installerBytes=" with an empty value.
  message.line("installerBytes",
               policy.installer_bytes ? std::to_string(*policy.installer_bytes) : "");
  message.line("target", policy.target);
  message.line("arch", policy.arch);
  // One line per mirror in document order, so reordering the mirrors changes the text and fails
  // the signature.
  for (const std::string& mirror : policy.mirrors) {
    message.line("mirror", mirror);
  }
  message.line("serial", std::to_string(serial));
  message.line("expires", std::to_string(expires));
  return std::move(message).take();
}

}  // namespace velmo
