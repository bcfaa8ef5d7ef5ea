/*
 * Handles the velmo-pack command line. run_pack takes the first argument as the subcommand and
 * hands the rest to one handler; an empty list or an unknown name prints the usage. Each handler
 * parses its arguments with parse_pack_args against its own syntax, falls back to the usage when
 * parsing fails or a required option is missing, builds a request, and reports a failure as one
 * line on err through print_failure. bundle and inspect print the same JSON layout from
 * layout_json. policy prints its document on out, or writes it through PendingOutput, which
 * renames a finished temporary file into place.
 */
#include "velmo-pack/pack_commands.h"

#include <optional>
#include <span>

#include <nlohmann/json.hpp>

#include "bundle/bundle_format.h"
#include "velmo-pack/bundle_inspection.h"
#include "velmo-pack/bundle_packer.h"
#include "velmo-pack/key_commands.h"
#include "velmo-pack/pack_args.h"
#include "velmo-pack/pack_usage.h"
#include "velmo-pack/pending_output.h"
#include "velmo-pack/release_policy.h"

namespace velmo::pack {

namespace {

using Json = nlohmann::ordered_json;

// Every usage error goes through here, so each handler returns the exit code that print_pack_usage
// gives.
int usage(std::ostream& err) {
  return print_pack_usage(err);
}

using tools::print_json;

// The layout both bundle and inspect report: E, H, M, the manifest's length,
// the padding, and the manifest with the payload ranges.
Json layout_json(const std::string& path,
                 const InspectedBundle& inspected,
                 const std::optional<std::string>& sha256) {
  const VerifiedBundle& bundle = inspected.bundle;
  Json json;
  json["path"] = path;
  json["bytes"] = inspected.file_bytes;
  if (sha256) {
    json["sha256"] = *sha256;
  }
  json["signed"] = inspected.is_signed();
  json["searchEnd"] = bundle.search_end;
  json["headerOffset"] = bundle.header_offset;
  json["manifestOffset"] = bundle.manifest_offset;
  // The manifest sits just before the header, so its length is the gap between the two offsets;
  // e.g. a manifest at 1000 with the header at 1200 gives 200 bytes.
  json["manifestBytes"] = bundle.header_offset - bundle.manifest_offset;
  json["padding"] = inspected.padding();
  // The manifest is serialized and parsed back so that the report embeds it as a JSON object
  // rather than as a quoted string.
  json["manifest"] = Json::parse(serialize_bundle_manifest(bundle.manifest));
  return json;
}

// The text goes to the temporary file, which is flushed and closed, then renamed to the path. On
// any early return, the PendingOutput's destructor deletes the temporary file.
Status write_text_file(const std::string& path, const std::string& text, bool replace) {
  ASSIGN_OR_RETURN(PendingOutput output, PendingOutput::create(path, replace));
  if (OsStatus written = output.file().write_all(std::as_bytes(std::span(text))); !written) {
    return fail("cannot write '" + output.temporary_path() +
                "': " + describe_os_error(written.error()));
  }
  // finish_writing comes before commit, so a failed flush is reported before the file is given the
  // final name.
  RETURN_IF_ERROR(output.finish_writing());
  return output.commit();
}

int command_bundle(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  const auto parsed = parse_pack_args(
      args,
      {.value_options = {"--installer", "--main-program", "--startup-helper", "--version", "-o"},
       .flags = {"--force"}});
  // Every value option is required.
  if (!parsed || parsed->values.size() != 5) {
    return usage(err);
  }
  // parse_pack_args refuses a value option given twice, so five entries in values means all five
  // options were present, and each dereference below has a value.
  const BundleRequest request{
      .installer = *parsed->value("--installer"),
      .main_program = *parsed->value("--main-program"),
      .startup_helper = *parsed->value("--startup-helper"),
      .version = *parsed->value("--version"),
      .output = *parsed->value("-o"),
      .replace = parsed->has_flag("--force"),
  };
  const Result<PackedBundle> packed = pack_bundle(request);
  if (!packed) {
    return tools::print_failure(err, packed.error());
  }
  print_json(out, layout_json(request.output, packed->layout, packed->sha256));
  return kExitSuccess;
}

int command_policy(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  const auto parsed = parse_pack_args(
      args, {.value_options = {"--installer", "--version", "--base-url", "--min-supported", "-o",
                               kSignOption, kKeyIdOption, kSerialOption, kValidDaysOption},
             .repeated_options = {"--mirror"},
             .flags = {"--omit-size", "--lower-case-digest", "--force"}});
  // Besides the three required options, the signing options must form a set that
  // has_valid_signing_options accepts, or the usage is printed.
  if (!parsed || !parsed->value("--installer") || !parsed->value("--version") ||
      !parsed->value("--base-url") || !has_valid_signing_options(*parsed)) {
    return usage(err);
  }
  const std::optional<std::string> output = parsed->value("-o");
  // --force only matters when writing a file, so giving it without -o is a usage error rather than
  // being ignored.
  if (parsed->has_flag("--force") && !output) {
    return usage(err);
  }
  const PolicyRequest request{
      .installer = *parsed->value("--installer"),
      .version = *parsed->value("--version"),
      .min_supported = parsed->value("--min-supported"),
      .base_url = *parsed->value("--base-url"),
      .mirror_base_urls = parsed->values_of("--mirror"),
      .include_size = !parsed->has_flag("--omit-size"),
      .lower_case_digest = parsed->has_flag("--lower-case-digest"),
  };
  // One clock reading serves both reading the signing options and signing, so the default serial,
  // the expiry and the check of the signed result all use the same second.
  const uint64_t now = utc_seconds_now();
  const Result<std::optional<PolicySigning>> signing = read_policy_signing(*parsed, now);
  if (!signing) {
    return tools::print_failure(err, signing.error());
  }
  // The policy is signed only when it was built and signing options were given. A failure at
  // either step ends in the single check below.
  Result<std::string> policy = make_release_policy(request);
  if (policy && *signing) {
    policy = sign_release_policy(*policy, **signing, now);
  }
  if (!policy) {
    return tools::print_failure(err, policy.error());
  }
  // Without -o the document goes to stdout with one line end added, since make_release_policy
  // returns it without one.
  if (!output) {
    out << *policy << '\n';
    return kExitSuccess;
  }
  if (Status written = write_text_file(*output, *policy + "\n", parsed->has_flag("--force"));
      !written) {
    return tools::print_failure(err, written.error());
  }
  return kExitSuccess;
}

int command_inspect(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  // The syntax has no options, so exactly one plain argument, the bundle's path, is accepted.
  const auto parsed = parse_pack_args(args, {.positionals = 1});
  if (!parsed) {
    return usage(err);
  }
  const std::string& path = parsed->positionals.front();
  const Result<InspectedBundle> inspected = inspect_bundle(path, std::nullopt);
  if (!inspected) {
    return tools::print_failure(err, inspected.error());
  }
  // No digest is computed for inspect, so its report has no sha256 field.
  print_json(out, layout_json(path, *inspected, std::nullopt));
  return kExitSuccess;
}

}  // namespace

int run_pack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    return usage(err);
  }
  const std::string& command = args[0];
  const std::span<const std::string> rest = std::span(args).subspan(1);
  if (command == "bundle") {
    return command_bundle(rest, out, err);
  }
  if (command == "policy") {
    return command_policy(rest, out, err);
  }
  if (command == "inspect") {
    return command_inspect(rest, out, err);
  }
  if (command == "keygen") {
    return command_keygen(rest, out, err);
  }
  if (command == "verify-policy") {
    // verify-policy receives the current UTC second, so expiry is judged as of the moment of the
    // run.
    return command_verify_policy(rest, out, err, utc_seconds_now());
  }
  return usage(err);
}

}  // namespace velmo::pack
