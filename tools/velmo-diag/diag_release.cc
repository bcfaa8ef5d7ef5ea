/*
 * Turns a verified release into ordered JSON, with keys in insertion order, for the policy command
 * to print.
 */
#include "velmo-diag/diag_release.h"

namespace velmo::diag {

nlohmann::ordered_json release_json(const VerifiedRelease& release) {
  nlohmann::ordered_json json;
  json["latestVersion"] = release.latest_version;
  json["downloadUrl"] = release.download_url;
  json["sha256"] = release.sha256;
  json["installerBytes"] = release.installer_bytes;
  // Assigning the empty array first makes the key present, as [], even when the loop pushes
  // nothing.
  json["mirrors"] = nlohmann::ordered_json::array();
  for (const std::string& mirror : release.mirrors) {
    json["mirrors"].push_back(mirror);
  }
  // Support reads who signed what this computer accepted.
  if (release.signature) {
    json["keyId"] = release.signature->key_id;
    json["serial"] = release.signature->serial;
    json["expires"] = release.signature->expires;
  }
  return json;
}

}  // namespace velmo::diag
