/*
 * Decides whether a host skips the proxy. host_bypasses_proxy cuts the bypass list into entries at
 * separators, and entry_matches tests each entry against the host, either as "<local>" or as a
 * wildcard pattern that entry_host leaves once the scheme and port are gone. The first match wins.
 */
#include "platform/proxy_bypass.h"

#include <string>

#include "platform/ascii.h"

namespace velmo {

namespace {

bool is_bypass_separator(char c) {
  return c == ';' || c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The host part of an entry: without "scheme://" and without ":port".
std::string_view entry_host(std::string_view entry) {
  const size_t scheme = entry.find("://");
  if (scheme != std::string_view::npos) {
    entry.remove_prefix(scheme + 3);
  }
  const size_t port = entry.rfind(':');
  if (port != std::string_view::npos && entry.find(']') == std::string_view::npos) {
    entry = entry.substr(0, port);
  }
  return entry;
}

// '*' matches any run of characters, everything else one equal character
// (ASCII letter case aside).
bool wildcard_match(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) {
    return text.empty();
  }
  if (pattern.front() == '*') {
    // A star tries every length from none to the whole rest, so "*.corp" matches both "a.b.corp"
    // and ".corp".
    for (size_t skip = 0; skip <= text.size(); ++skip) {
      if (wildcard_match(pattern.substr(1), text.substr(skip))) {
        return true;
      }
    }
    return false;
  }
  if (text.empty() || ascii_upper(pattern.front()) != ascii_upper(text.front())) {
    return false;
  }
  return wildcard_match(pattern.substr(1), text.substr(1));
}

bool entry_matches(std::string_view entry, std::string_view host) {
  if (equal_ignoring_ascii_case(entry, "<local>")) {
    return host.find('.') == std::string_view::npos;
  }
  const std::string_view pattern = entry_host(entry);
  return !pattern.empty() && wildcard_match(pattern, host);
}

}  // namespace

bool host_bypasses_proxy(std::string_view bypass_list, std::string_view host) {
  size_t start = 0;
  while (start < bypass_list.size()) {
    size_t end = start;
    while (end < bypass_list.size() && !is_bypass_separator(bypass_list[end])) {
      ++end;
    }
    if (end > start && entry_matches(bypass_list.substr(start, end - start), host)) {
      return true;
    }
    // Runs of separators yield empty entries, which the end > start test skips.
    start = end + 1;
  }
  return false;
}

}  // namespace velmo
