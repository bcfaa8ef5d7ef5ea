/*
 * Checks a policy's mirror list in order: it refuses a list longer than kMaxInstallerMirrors
 * outright, then requires each mirror to pass validate_installer_url and to name a host not named
 * before. The primary download URL's host counts as already named. Hosts are compared ignoring
 * ASCII case, so a mirror whose host differs from the primary's only in letter case is refused
 * too. The first rule broken ends the check.
 */
#include "network/installer_mirrors.h"

#include <vector>

#include "network/download_url.h"
#include "platform/ascii.h"

namespace velmo {

namespace {

constexpr char kMirrorListMessage[] = "正式更新策略格式无效，已停止当前操作。";

bool names_host(const std::vector<std::string>& hosts, std::string_view host) {
  for (const std::string& known : hosts) {
    if (equal_ignoring_ascii_case(known, host)) {
      return true;
    }
  }
  return false;
}

}  // namespace

Status validate_installer_mirrors(std::span<const std::string> mirrors,
                                  std::string_view download_url,
                                  std::string_view latest_version) {
  if (mirrors.size() > kMaxInstallerMirrors) {
    return fail(kMirrorListMessage);
  }
  ASSIGN_OR_RETURN(const ParsedUrl primary, parse_download_url(download_url));
  // The list starts with the primary's host, so a mirror naming the download URL's own server is
  // refused.
  std::vector<std::string> hosts = {primary.host};
  for (const std::string& mirror : mirrors) {
    RETURN_IF_ERROR(validate_installer_url(mirror, latest_version));
    // Port and path are fixed by the rule above, so the host alone tells
    // two valid addresses apart.
    ASSIGN_OR_RETURN(ParsedUrl parsed, parse_download_url(mirror));
    if (names_host(hosts, parsed.host)) {
      return fail(kMirrorListMessage);
    }
    hosts.push_back(std::move(parsed.host));
  }
  return ok();
}

}  // namespace velmo
