/*
 * Builds the bootstrap policy document for a packed installer and checks it the way the assistant
 * would. make_release_policy runs its steps in order. First the versions are checked. Next the
 * main download address and each mirror address are built from bare https origins and checked by
 * the assistant's rules. Then the installer is verified as a bundle of the release, limited in
 * size and hashed. Only after that is the JSON written and read back through the assistant's
 * parser and validator. A failure at any step ends the build with a message naming the option or
 * file at fault.
 */
#include "velmo-pack/release_policy.h"

#include <algorithm>
#include <compare>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "network/download_url.h"
#include "network/installer_mirrors.h"
#include "network/policy_document.h"
#include "network/sha256_file.h"
#include "network/version.h"
#include "velmo-pack/bundle_inputs.h"
#include "velmo-pack/bundle_inspection.h"
#include "velmo-pack/pack_args.h"

namespace velmo::pack {

namespace {

constexpr std::string_view kHttpsScheme = "https://";

// The assistant refuses larger installers (the policy's size is 32-bit).
constexpr uint64_t kMaxInstallerBytes = 4294967295u;

Status check_versions(const PolicyRequest& request) {
  RETURN_IF_ERROR(check_version_arg("--version", request.version));
  if (!request.min_supported) {
    return ok();
  }
  RETURN_IF_ERROR(check_version_arg("--min-supported", *request.min_supported));
  const Result<std::strong_ordering> order =
      compare_versions(*request.min_supported, request.version);
  // Equal versions pass: --version 1.2.0 with --min-supported 1.2.0 compares equal and is
  // accepted, while --min-supported 1.3.0 compares greater and is refused.
  if (!order || *order == std::strong_ordering::greater) {
    return fail("--min-supported " + *request.min_supported + " is newer than --version " +
                request.version);
  }
  return ok();
}

// BASE + "/v1/downloads/" + the installer's fixed name. The base is only the
// origin: the path is the assistant's, never the engineer's choice. `option`
// names the base in messages.
Result<std::string> download_url_for(std::string_view option,
                                     const std::string& base_url,
                                     const std::string& version) {
  std::string_view origin = base_url;
  if (origin.ends_with('/')) {
    origin.remove_suffix(1);
  }
  if (!origin.starts_with(kHttpsScheme) || origin.size() == kHttpsScheme.size() ||
      origin.find('/', kHttpsScheme.size()) != std::string_view::npos) {
    return fail(std::string(option) + " must be https://HOST without a path, got '" + base_url +
                "'");
  }
  std::string url =
      std::string(origin) + std::string(kInstallerPathPrefix) + installer_file_name(version);
  if (Status valid = validate_installer_url(url, version); !valid) {
    return fail("the assistant would refuse the download address '" + url + "': " + valid.error());
  }
  return url;
}

// The mirrors' addresses, checked one by one with the assistant's own rule so
// that the message names the first mirror it would refuse.
Result<std::vector<std::string>> mirror_urls_for(const PolicyRequest& request,
                                                 const std::string& download_url) {
  // The count is checked before any address is built, so an over-long list fails without building
  // any addresses.
  if (request.mirror_base_urls.size() > kMaxInstallerMirrors) {
    return fail("at most " + std::to_string(kMaxInstallerMirrors) +
                " --mirror options; the assistant refuses a policy with more");
  }
  std::vector<std::string> urls;
  // Each base goes through the same builder as --base-url, so a mirror must also be a bare https
  // origin. After each append, the whole list so far is validated again, with download_url passed
  // along as the main address.
  for (const std::string& base : request.mirror_base_urls) {
    ASSIGN_OR_RETURN(std::string url, download_url_for("--mirror", base, request.version));
    urls.push_back(std::move(url));
    // Each address passed above; what is left to refuse is a host named
    // twice.
    if (Status valid = validate_installer_mirrors(urls, download_url, request.version); !valid) {
      return fail("--mirror '" + base + "' names a host the policy already has; the assistant " +
                  "would refuse the policy: " + valid.error());
    }
  }
  return urls;
}

// Only the ASCII letters A to Z change and every other byte passes through unchanged; e.g. AB12
// becomes ab12.
std::string to_lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return text;
}

// The file as it will be served: a bundle of the release, of a size the
// assistant accepts, and its digest.
struct ServedInstaller {
  uint64_t bytes = 0;
  std::string sha256;
};

Result<ServedInstaller> examine_installer(const std::string& path, const std::string& version) {
  ASSIGN_OR_RETURN(InputFile input, open_input("installer", path));
  const Result<InspectedBundle> inspected = inspect_open_bundle(input.file, input.bytes, version);
  if (!inspected) {
    return fail(describe_input("installer", path) + " does not verify as release " + version +
                ": " + inspected.error());
  }
  // E.g. a file of 4294967296 bytes, one past the largest 32-bit size, is refused here after it
  // has verified as a bundle.
  if (inspected->file_bytes > kMaxInstallerBytes) {
    return fail(describe_input("installer", path) + " is " + std::to_string(inspected->file_bytes) +
                " bytes; the assistant accepts at most " + std::to_string(kMaxInstallerBytes));
  }
  // The file is opened again by its path for hashing, after the bundle check has read it through
  // the open handle.
  Result<std::string> digest = sha256_file(path);
  if (!digest) {
    return fail("cannot hash " + describe_input("installer", path) + ": " + digest.error());
  }
  return ServedInstaller{inspected->file_bytes, std::move(*digest)};
}

std::string policy_text(const PolicyRequest& request,
                        const std::string& url,
                        const std::vector<std::string>& mirrors,
                        const ServedInstaller& installer) {
  nlohmann::ordered_json json;
  // currentVersion is written as 0.0.0 in every generated policy; only the other versions come
  // from the request.
  json["currentVersion"] = "0.0.0";
  // E.g. --version 2.1.0 given alone yields minSupportedVersion 2.1.0.
  json["minSupportedVersion"] = request.min_supported.value_or(request.version);
  json["latestVersion"] = request.version;
  json["downloadUrl"] = url;
  json["updateSha256"] = request.lower_case_digest ? to_lower(installer.sha256) : installer.sha256;
  if (request.include_size) {
    json["installerBytes"] = installer.bytes;
  }
  json["target"] = "windows";
  json["arch"] = "x86_64";
  if (!mirrors.empty()) {
    json["mirrors"] = mirrors;
  }
  return json.dump();
}

// Without a size in the policy the assistant asks the server; the file at
// hand stands in for the server's answer.
Status check_as_assistant(const std::string& text, uint64_t served_bytes) {
  const Result<BootstrapPolicy> parsed = parse_bootstrap_policy(text);
  if (!parsed) {
    return fail("the assistant cannot read the generated policy: " + parsed.error());
  }
  // The probe ignores the address it is given and answers with the local file's size, so the
  // validator's size check runs without a network request.
  const InstallerSizeProbe probe = [served_bytes](const std::string&) -> Result<uint64_t> {
    return served_bytes;
  };
  if (Result<VerifiedRelease> release = validate_bootstrap_policy(*parsed, probe); !release) {
    return fail("the assistant refuses the generated policy: " + release.error());
  }
  return ok();
}

}  // namespace

Result<std::string> make_release_policy(const PolicyRequest& request) {
  RETURN_IF_ERROR(check_versions(request));
  ASSIGN_OR_RETURN(const std::string url,
                   download_url_for("--base-url", request.base_url, request.version));
  ASSIGN_OR_RETURN(const std::vector<std::string> mirrors, mirror_urls_for(request, url));
  // The installer is examined only after the addresses are built, so a bad option fails before the
  // file is read and hashed.
  ASSIGN_OR_RETURN(const ServedInstaller installer,
                   examine_installer(request.installer, request.version));
  std::string text = policy_text(request, url, mirrors, installer);
  RETURN_IF_ERROR(check_as_assistant(text, installer.bytes));
  return text;
}

}  // namespace velmo::pack
