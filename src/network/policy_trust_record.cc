/*
 * Converts the trust record to and from its one-line JSON file form, and merges two records.
 * Parsing accepts only an object with exactly the two known keys, an unsigned serial and a short
 * array of valid ids; anything else gives nothing. Merging keeps the higher serial and the union
 * of retired ids, trimmed to the newest kMaxRetiredPolicyKeys.
 */
#include "network/policy_trust_record.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/strict_json.h"

namespace velmo {

namespace {

constexpr char kHighestSerialKey[] = "highestSerial";
constexpr char kRetiredKeyIdsKey[] = "retiredKeyIds";

std::optional<std::vector<std::string>> retired_ids_of(const nlohmann::json& value) {
  // Any bad entry refuses the whole list rather than dropping that entry.
  if (!value.is_array() || value.size() > kMaxRetiredPolicyKeys) {
    return std::nullopt;
  }
  std::vector<std::string> ids;
  for (const nlohmann::json& id : value) {
    if (!id.is_string() || !is_valid_policy_key_id(id.get_ref<const std::string&>())) {
      return std::nullopt;
    }
    ids.push_back(id.get<std::string>());
  }
  return ids;
}

}  // namespace

std::string policy_trust_record_text(const PolicyTrustRecord& record) {
  // ordered_json keeps highestSerial before retiredKeyIds in the written line.
  nlohmann::ordered_json json;
  json[kHighestSerialKey] = record.highest_serial;
  json[kRetiredKeyIdsKey] = record.retired_key_ids;
  return json.dump();
}

std::optional<PolicyTrustRecord> parse_policy_trust_record(std::string_view text) {
  const std::optional<nlohmann::json> document = parse_strict_json(text);
  // Exactly two members, and both names found below, leaves room for no other key.
  if (!document || !document->is_object() || document->size() != 2) {
    return std::nullopt;
  }
  const auto serial = document->find(kHighestSerialKey);
  const auto retired = document->find(kRetiredKeyIdsKey);
  // is_number_unsigned refuses negative and fractional serials.
  if (serial == document->end() || !serial->is_number_unsigned() || retired == document->end()) {
    return std::nullopt;
  }
  std::optional<std::vector<std::string>> ids = retired_ids_of(*retired);
  if (!ids) {
    return std::nullopt;
  }
  return PolicyTrustRecord{serial->get<uint64_t>(), std::move(*ids)};
}

PolicyTrustRecord merged_policy_trust_records(const PolicyTrustRecord& older,
                                              const PolicyTrustRecord& newer) {
  PolicyTrustRecord merged = older;
  merged.highest_serial = std::max(older.highest_serial, newer.highest_serial);
  // Newer ids go after older's, skipping ones already listed, so the list stays ordered oldest
  // first.
  for (const std::string& id : newer.retired_key_ids) {
    if (is_retired_policy_key(merged, id)) {
      continue;
    }
    merged.retired_key_ids.push_back(id);
  }
  // With 15 older ids and 3 new distinct ones, 18 minus 16 gives an excess of 2, and the two
  // oldest are erased from the front.
  const size_t excess = merged.retired_key_ids.size() > kMaxRetiredPolicyKeys
                            ? merged.retired_key_ids.size() - kMaxRetiredPolicyKeys
                            : 0;
  merged.retired_key_ids.erase(merged.retired_key_ids.begin(),
                               merged.retired_key_ids.begin() + static_cast<ptrdiff_t>(excess));
  return merged;
}

}  // namespace velmo
