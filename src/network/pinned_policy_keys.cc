/*
 * Parses the built-in policy key text once, on first use, into a static list; if the text does not
 * parse, the list holds a single key with id "-" instead.
 */
#include "network/pinned_policy_keys.h"

namespace velmo {

namespace {

std::vector<PinnedPolicyKey> read_built_in_keys() {
  Result<std::vector<PinnedPolicyKey>> keys = parse_pinned_policy_keys(built_in_policy_keys_text());
  if (!keys) {
    return {PinnedPolicyKey{"-", {}}};
  }
  return std::move(*keys);
}

}  // namespace

const std::vector<PinnedPolicyKey>& built_in_policy_keys() {
  static const std::vector<PinnedPolicyKey> keys = read_built_in_keys();
  return keys;
}

}  // namespace velmo
