/*
 * Reads, checks, writes and serializes the JSON install manifest kept in an install directory.
 * Parsing takes the five string keys in kKeys. read_install_manifest then requires the product,
 * version and command library path to equal fixed values, and both stored paths to resolve to the
 * install directory and its main program. read_manifest_file_for checks the same rules by name
 * only, so a program that has been moved away still passes. resolve_launch_target gives a path to
 * launch only when the full check holds.
 */
#include "product_files/install_manifest.h"

#include <array>
#include <chrono>
#include <span>

#include <nlohmann/json.hpp>

#include "network/version.h"
#include "platform/ascii.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/path_attributes.h"
#include "platform/strict_json.h"
#include "platform/windows_path.h"

namespace velmo {

namespace {

using Json = nlohmann::json;

// The failure text resolve_launch_target returns; it says the manifest or main program is
// incomplete.
constexpr char kLaunchTargetMessage[] = "工作台安装清单或主程序不完整，无法安全启动。";

// A manifest we wrote is well under a kilobyte; anything far larger is not
// ours and is not read into memory.
constexpr size_t kMaxManifestBytes = 65536;

// Sorted in byte order; parse_install_manifest maps fields[0] to fields[4] by this position, so
// adding or moving a key must also change that mapping.
constexpr std::array<std::string_view, 5> kKeys = {
    "commandLibraryPath", "executablePath", "installPath", "product", "version",
};

// A number or any other non-string value makes the caller reject the whole manifest.
std::optional<std::string> string_value(const Json* value) {
  if (!value->is_string()) {
    return std::nullopt;
  }
  return value->get<std::string>();
}

// The checks in the order that costs least first: text rules, then the two
// that open the file system.
bool is_consistent(const InstallManifest& manifest, const std::string& install_dir) {
  // Text checks come first, so a manifest for another product never reaches the file system.
  if (manifest.product != kProductName) {
    return false;
  }
  if (!is_valid_version(manifest.version)) {
    return false;
  }
  if (manifest.command_library_path != kCommandLibraryPath) {
    return false;
  }
  // Both paths must resolve, so an install directory or program that does not exist fails here.
  if (!is_same_path(manifest.install_path, install_dir)) {
    return false;
  }
  return is_same_path(manifest.executable_path, path_join(install_dir, kMainProgramFileName));
}

// The same rules without opening the program: a program that was moved away
// (to its backup name) cannot be resolved, so the executable path is
// checked as the directory it names plus the program's file name.
bool names_directory_and_program(const InstallManifest& manifest, const std::string& install_dir) {
  if (manifest.product != kProductName || !is_valid_version(manifest.version) ||
      manifest.command_library_path != kCommandLibraryPath) {
    return false;
  }
  // A path for which parent_path gives nothing is refused before any comparison.
  const std::optional<std::string> program_dir = parent_path(manifest.executable_path);
  if (!program_dir ||
      !equal_ignoring_ascii_case(file_name(manifest.executable_path), kMainProgramFileName)) {
    return false;
  }
  return is_same_path(manifest.install_path, install_dir) &&
         is_same_path(*program_dir, install_dir);
}

// Unlike read_install_manifest, this does not require the main program to sit next to the
// manifest.
std::optional<InstallManifest> read_manifest_text(const std::string& manifest_path) {
  if (!is_plain_file(manifest_path)) {
    return std::nullopt;
  }
  const OsResult<std::string> text = read_small_file(manifest_path, kMaxManifestBytes);
  if (!text) {
    return std::nullopt;
  }
  return parse_install_manifest(*text);
}

}  // namespace

// Compares the names final_path_name resolves each path to, ignoring case for ASCII letters only;
// if either path cannot be resolved, the answer is false.
bool is_same_path(const std::string& a, const std::string& b) {
  const OsResult<std::string> canonical_a = final_path_name(a);
  if (!canonical_a) {
    return false;
  }
  const OsResult<std::string> canonical_b = final_path_name(b);
  if (!canonical_b) {
    return false;
  }
  return equal_ignoring_ascii_case(*canonical_a, *canonical_b);
}

std::optional<InstallManifest> parse_install_manifest(std::string_view text) {
  const std::optional<Json> document = parse_strict_json(text);
  if (!document) {
    return std::nullopt;
  }
  // Indexed below by position in kKeys, one entry per key.
  const auto values = record_values(*document, kKeys);
  if (!values) {
    return std::nullopt;
  }
  std::array<std::string, kKeys.size()> fields;
  for (size_t i = 0; i < kKeys.size(); ++i) {
    std::optional<std::string> text_value = string_value((*values)[i]);
    if (!text_value) {
      return std::nullopt;
    }
    fields[i] = std::move(*text_value);
  }
  return InstallManifest{.command_library_path = std::move(fields[0]),
                         .executable_path = std::move(fields[1]),
                         .install_path = std::move(fields[2]),
                         .product = std::move(fields[3]),
                         .version = std::move(fields[4])};
}

std::optional<InstallManifest> read_install_manifest(const std::string& install_dir) {
  const std::string manifest_path = path_join(install_dir, kInstallManifestFileName);
  // The main program must be a plain file before the manifest text is read at all.
  if (!is_plain_file(manifest_path) ||
      !is_plain_file(path_join(install_dir, kMainProgramFileName))) {
    return std::nullopt;
  }
  const OsResult<std::string> text = read_small_file(manifest_path, kMaxManifestBytes);
  if (!text) {
    return std::nullopt;
  }
  std::optional<InstallManifest> manifest = parse_install_manifest(*text);
  if (!manifest || !is_consistent(*manifest, install_dir)) {
    return std::nullopt;
  }
  return manifest;
}

std::optional<InstallManifest> read_manifest_file_for(const std::string& manifest_path,
                                                      const std::string& install_dir) {
  std::optional<InstallManifest> manifest = read_manifest_text(manifest_path);
  if (!manifest || !names_directory_and_program(*manifest, install_dir)) {
    return std::nullopt;
  }
  return manifest;
}

Result<uint64_t> system_unix_time() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 would otherwise wrap into a huge unsigned count.
  if (since_epoch.count() < 0) {
    return fail("系统时间早于 1970-01-01，无法记录安装时间。");
  }
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

// Also writes components and installedAtUnix, which parse_install_manifest does not read back.
Result<std::string> serialize_install_manifest(const std::string& install_dir,
                                               const std::string& main_program_path,
                                               const std::string& version,
                                               uint64_t installed_at_unix) {
  // nlohmann's default object keeps keys in byte order, which is the order
  // the file is specified in.
  const Json manifest = {
      {"commandLibraryPath", kCommandLibraryPath},
      {"components", {"mainProgram", "commandLibrary", "startupLauncher", "desktopShortcut"}},
      {"executablePath", main_program_path},
      {"installPath", install_dir},
      {"installedAtUnix", installed_at_unix},
      {"product", kProductName},
      {"version", version},
  };
  // Any JSON error that dump still throws becomes a failed Result here instead of escaping as an
  // exception.
  try {
    // Paths come from UTF-16 with damaged parts already replaced; anything
    // still invalid is replaced here too rather than failing the install.
    return manifest.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
  } catch (const Json::exception& error) {
    return fail(std::string("生成安装清单失败：") + error.what());
  }
}

Status write_install_manifest(const std::string& manifest_path,
                              const std::string& install_dir,
                              const std::string& main_program_path,
                              const std::string& version,
                              const UnixClock& clock) {
  // The time comes from the given clock, so a test can fix installedAtUnix; a clock failure
  // returns before any file is created.
  ASSIGN_OR_RETURN(const uint64_t now, clock());
  const Result<std::string> text =
      serialize_install_manifest(install_dir, main_program_path, version, now);
  if (!text) {
    return fail(text.error());
  }
  ASSIGN_OR_RETURN(File file, with_phrase(File::create_new(manifest_path), "创建安装清单失败"));
  const auto bytes = std::as_bytes(std::span(text->data(), text->size()));
  RETURN_IF_ERROR(with_phrase(file.write_all(bytes), "写入安装清单失败"));
  // A failure at the write or the flush returns the error and leaves the created file in place.
  RETURN_IF_ERROR(with_phrase(file.flush(), "写入安装清单失败"));
  return ok();
}

// Launches nothing itself; it returns the program path inside the install directory only when the
// full manifest check passes.
Result<std::string> resolve_launch_target(const std::string& install_dir) {
  if (!read_install_manifest(install_dir)) {
    return fail(kLaunchTargetMessage);
  }
  return path_join(install_dir, kMainProgramFileName);
}

}  // namespace velmo
