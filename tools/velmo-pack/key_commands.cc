/*
 * Implements the key commands of the packing tool: generating a P-256 signing key into a new
 * private file, checking a signed policy against pinned public keys, and turning the policy
 * command's signing options into a PolicySigning. Option values are validated before the key file
 * is read, so a bad number or id is reported without touching the key. Results go to the output
 * stream as JSON and failures to the error stream through the console tool helpers. The current
 * time comes from callers, with utc_seconds_now supplying it.
 */
#include "velmo-pack/key_commands.h"

#include <charconv>
#include <chrono>

#include <nlohmann/json.hpp>

#include "common/console_tool.h"
#include "platform/base64.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "velmo-pack/p256_key_file.h"
#include "velmo-pack/pack_usage.h"

namespace velmo::pack {

namespace {

using Json = nlohmann::ordered_json;

// A key file or a policy is a few hundred bytes; anything much larger is
// the wrong file.
constexpr size_t kMaxKeyFileBytes = 16 * 1024;
constexpr size_t kMaxPolicyFileBytes = 64 * 1024;
// 86,400 seconds; valid days times this gives the expiry offset, so 30 days is 2,592,000 seconds.
constexpr uint64_t kSecondsPerDay = 24 * 60 * 60;

// Accepts only plain decimal digits filling the whole string: the first-character check rejects an
// empty string, a sign or a leading space, stop != end rejects "12x", and from_chars reports out
// of range above 2^64-1, so 18446744073709551616 is refused rather than wrapped.
std::optional<uint64_t> parse_decimal(const std::string& text) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  if (text.empty() || text[0] < '0' || text[0] > '9') {
    return std::nullopt;
  }
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) {
    return std::nullopt;
  }
  return value;
}

// The size limit is handed to read_small_file, so an oversized file fails there instead of being
// parsed; parse errors are prefixed with the path.
Result<P256KeyPair> read_key_file(const std::string& path) {
  const OsResult<std::string> text = read_small_file(path, kMaxKeyFileBytes);
  if (!text) {
    return fail("cannot read the key file '" + path + "': " + describe_os_error(text.error()));
  }
  Result<P256KeyPair> key = parse_p256_key_pem(*text);
  if (!key) {
    return fail("'" + path + "': " + key.error());
  }
  return key;
}

Result<uint64_t> read_valid_days(const std::string& text) {
  const std::optional<uint64_t> days = parse_decimal(text);
  // Zero is refused along with anything above kMaxPolicyValidDays, so a signed policy expires at
  // least one day after now.
  if (!days || *days == 0 || *days > kMaxPolicyValidDays) {
    return fail("invalid --valid-days '" + text + "': expected 1 to " +
                std::to_string(kMaxPolicyValidDays));
  }
  return *days;
}

Result<uint64_t> read_serial(const std::optional<std::string>& text, uint64_t now) {
  if (!text) {
    // Without --serial the serial is the current UTC second, so policies signed at least a second
    // apart get rising serials.
    return now;
  }
  const std::optional<uint64_t> serial = parse_decimal(*text);
  if (!serial || *serial == 0) {
    return fail("invalid --serial '" + *text + "': expected a positive decimal number");
  }
  // The assistant refuses a serial that far ahead, so that one policy
  // cannot lock out every later one.
  if (*serial > now + kPolicyClockTolerance) {
    return fail("--serial " + *text +
                " is more than a day ahead of this computer's clock; every assistant would "
                "refuse the policy");
  }
  return *serial;
}

Status write_key_file(const std::string& path, const std::string& pem) {
  // The error tells the user the path must not exist yet, so a new file is expected here.
  OsResult<File> file = File::create_private(path);
  if (!file) {
    return fail("cannot create the key file '" + path +
                "' (it must not exist yet): " + describe_os_error(file.error()));
  }
  OsStatus written = file->write_all(std::as_bytes(std::span(pem)));
  if (written) {
    written = file->flush();
  }
  // On a failed write or flush the handle is replaced by an empty File before removing the path,
  // so the partial key is not left behind; the removal's own result is ignored.
  if (!written) {
    *file = File();
    (void)remove_file(path);
    return fail("cannot write the key file '" + path + "': " + describe_os_error(written.error()));
  }
  return ok();
}

}  // namespace

// Example: --sign with --key-id and --valid-days is valid with or without --serial; --serial
// alone, or --sign without --valid-days, is not; no signing option at all is valid.
bool has_valid_signing_options(const PackArgs& args) {
  const bool signing = args.value(kSignOption).has_value();
  const bool complete = args.value(kKeyIdOption) && args.value(kValidDaysOption);
  const bool any_other =
      args.value(kKeyIdOption) || args.value(kValidDaysOption) || args.value(kSerialOption);
  return signing ? complete : !any_other;
}

Result<std::optional<PolicySigning>> read_policy_signing(const PackArgs& args, uint64_t now) {
  const std::optional<std::string> key_file = args.value(kSignOption);
  if (!key_file) {
    return std::optional<PolicySigning>();
  }
  // Relies on has_valid_signing_options having passed: this and the --valid-days dereference
  // assume both options are present whenever --sign is.
  const std::string key_id = *args.value(kKeyIdOption);
  if (!is_valid_policy_key_id(key_id)) {
    return fail("invalid --key-id '" + key_id + "': expected 1 to 16 letters, digits or '-'");
  }
  ASSIGN_OR_RETURN(const uint64_t days, read_valid_days(*args.value(kValidDaysOption)));
  ASSIGN_OR_RETURN(const uint64_t serial, read_serial(args.value(kSerialOption), now));
  ASSIGN_OR_RETURN(P256KeyPair key, read_key_file(*key_file));
  // The expiry is now plus whole days: 7 days at now 1,000,000 gives 1,000,000 + 604,800 =
  // 1,604,800.
  return std::optional<PolicySigning>(
      PolicySigning{std::move(key), key_id, serial, now + days * kSecondsPerDay});
}

int command_keygen(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  const auto parsed = parse_pack_args(args, {.value_options = {"--out", kKeyIdOption}});
  // Usage is printed for a parse failure or a missing --out, before any key is generated.
  if (!parsed || !parsed->value("--out")) {
    return print_pack_usage(err);
  }
  const std::string path = *parsed->value("--out");
  const std::optional<std::string> key_id = parsed->value(kKeyIdOption);
  if (key_id && !is_valid_policy_key_id(*key_id)) {
    return tools::print_failure(
        err, "invalid --key-id '" + *key_id + "': expected 1 to 16 letters, digits or '-'");
  }
  const Result<P256KeyPair> key = generate_p256_key();
  if (!key) {
    return tools::print_failure(err, key.error());
  }
  // The key is written before anything is printed, so the JSON appears only once the file exists.
  if (Status written = write_key_file(path, p256_key_pem(*key)); !written) {
    return tools::print_failure(err, written.error());
  }
  Json json;
  json["path"] = path;
  json["publicKey"] = encode_base64(key->public_key);
  if (key_id) {
    // policyKey is the ID=BASE64 entry a build is configured with, present only when --key-id was
    // given.
    json["policyKey"] = policy_key_entry(*key_id, *key);
  }
  tools::print_json(out, json);
  return tools::kExitSuccess;
}

int command_verify_policy(std::span<const std::string> args,
                          std::ostream& out,
                          std::ostream& err,
                          uint64_t now) {
  const auto parsed = parse_pack_args(args, {.value_options = {"--policy", "--keys"}});
  if (!parsed || !parsed->value("--policy") || !parsed->value("--keys")) {
    return print_pack_usage(err);
  }
  const std::string path = *parsed->value("--policy");
  // The keys are parsed before the policy is read, so a malformed --keys value fails without
  // opening the file.
  const Result<std::vector<PinnedPolicyKey>> keys =
      parse_pinned_policy_keys(*parsed->value("--keys"));
  if (!keys) {
    return tools::print_failure(err, "--keys: " + keys.error());
  }
  const OsResult<std::string> text = read_small_file(path, kMaxPolicyFileBytes);
  if (!text) {
    return tools::print_failure(
        err, "cannot read the policy '" + path + "': " + describe_os_error(text.error()));
  }
  // The caller's now is handed to the check instead of being read here.
  const Result<CheckedPolicySignature> checked = check_policy_signature(*text, *keys, now);
  if (!checked) {
    return tools::print_failure(err, checked.error());
  }
  Json json;
  json["path"] = path;
  json["keyId"] = checked->key_id;
  json["serial"] = checked->serial;
  json["expires"] = checked->expires;
  tools::print_json(out, json);
  return tools::kExitSuccess;
}

uint64_t utc_seconds_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // Seconds since the system clock's epoch, with duration_cast dropping the fraction of a second.
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

}  // namespace velmo::pack
