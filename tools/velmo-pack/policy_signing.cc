/*
 * Adds a signature to a release policy, and checks signed policies with the assistant's own reader
 * and judge. sign_release_policy parses the policy and builds the signed message from it. It signs
 * that message with the P-256 key, appends keyId, serial, expires and signature to the JSON
 * object, then runs check_policy_signature on the result with only the signing key pinned.
 * check_policy_signature parses the text, judges it against an empty trust record, and returns the
 * key ID, serial and expiry that the policy carries.
 */
#include "velmo-pack/policy_signing.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "network/policy_document.h"
#include "network/signed_policy_message.h"
#include "platform/base64.h"

namespace velmo::pack {

Result<std::string> sign_release_policy(const std::string& policy,
                                        const PolicySigning& signing,
                                        uint64_t now) {
  if (!is_valid_policy_key_id(signing.key_id)) {
    return fail("invalid --key-id '" + signing.key_id +
                "': expected 1 to 16 letters, digits or '-'");
  }
  const Result<BootstrapPolicy> parsed = parse_bootstrap_policy(policy);
  if (!parsed) {
    return fail("the assistant cannot read the policy to sign: " + parsed.error());
  }
  const std::optional<std::string> message =
      signed_policy_message(*parsed, signing.serial, signing.expires);
  if (!message) {
    return fail("the policy holds a line break in a field and cannot be signed");
  }
  ASSIGN_OR_RETURN(const std::vector<uint8_t> signature, sign_p256(signing.key, *message));

  // The text is parsed again as ordered JSON without exceptions. This keeps the original field
  // order, so the four signature fields come after it.
  nlohmann::ordered_json json = nlohmann::ordered_json::parse(policy, nullptr, false);
  if (!json.is_object()) {
    return fail("only the object form of the policy can carry a signature");
  }
  json["keyId"] = signing.key_id;
  json["serial"] = signing.serial;
  json["expires"] = signing.expires;
  json["signature"] = encode_base64(signature);
  std::string text = json.dump();

  const PinnedPolicyKey key{signing.key_id, signing.key.public_key};
  if (Result<CheckedPolicySignature> checked = check_policy_signature(text, {&key, 1}, now);
      !checked) {
    return fail("the assistant would refuse the signed policy: " + checked.error());
  }
  return text;
}

Result<CheckedPolicySignature> check_policy_signature(std::string_view policy,
                                                      std::span<const PinnedPolicyKey> keys,
                                                      uint64_t now) {
  if (keys.empty()) {
    return fail("no policy key to check the signature against");
  }
  ASSIGN_OR_RETURN(const BootstrapPolicy parsed, parse_bootstrap_policy(policy));
  if (Result<PolicyTrustRecord> judged =
          judge_policy_signature(parsed, keys, PolicyTrustRecord{}, now, &verify_p256_signature);
      !judged) {
    return fail(judged.error());
  }
  const PolicySignatureFields& fields = parsed.signature;
  return CheckedPolicySignature{*fields.key_id, *fields.serial, *fields.expires};
}

}  // namespace velmo::pack
