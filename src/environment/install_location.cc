#include "environment/install_location.h"

#include <array>
#include <span>

#include "environment/data_directory.h"
#include "environment/installation_protection.h"
#include "network/version.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/replace_file.h"
#include "platform/secure_directory.h"
#include "platform/utf.h"
#include "product_files/install_manifest.h"

namespace velmo {

namespace {

// A path is far shorter; a larger record is not one we wrote.
constexpr size_t kMaxRecordBytes = 65536;

std::string record_path() {
  return path_join(data_directory(), kInstallLocationFileName);
}

// Only a record in the protected data directory, written by an
// administrator, may choose where the elevated assistant installs.
// Judged and read through one handle.
std::optional<std::string> read_recorded_location() {
  if (!is_data_directory_secure()) {
    return std::nullopt;
  }
  OsResult<File> file = open_trusted_file(record_path());
  if (!file) {
    return std::nullopt;
  }
  const OsResult<std::string> text = read_small_open_file(*file, kMaxRecordBytes);
  if (!text || !is_valid_utf8(*text)) {
    return std::nullopt;
  }
  const std::string_view trimmed = trim_white_space(*text);
  if (trimmed.empty()) {
    return std::nullopt;
  }
  return std::string(trimmed);
}

// The record is written through a new file: a leftover temporary file, or
// a link someone put under its name, is removed first (deleting a link
// removes the link, not its target), so the record never writes through a
// name it did not create.
Status write_new_file(const std::string& path, std::string_view text) {
  if (path_exists(path)) {
    RETURN_IF_ERROR(with_phrase(remove_file(path), "写入安装位置记录失败"));
  }
  ASSIGN_OR_RETURN(File file, with_phrase(File::create_new(path), "写入安装位置记录失败"));
  RETURN_IF_ERROR(with_phrase(file.write_all(std::as_bytes(std::span(text.data(), text.size()))),
                              "写入安装位置记录失败"));
  RETURN_IF_ERROR(with_phrase(file.flush(), "写入安装位置记录失败"));
  return ok();
}

}  // namespace

FixedDriveProbe is_fixed_drive_probe() {
  return [](const std::string& root) { return is_fixed_drive(root); };
}

std::string discover_install_location(const FixedDriveProbe& is_fixed) {
  if (const std::optional<std::string> recorded = read_recorded_location()) {
    if (is_installed(*recorded)) {
      return *recorded;
    }
  }
  return is_fixed("D:\\") ? kFixedDriveInstallDir : kDefaultInstallDir;
}

Status record_install_location(const std::string& install_dir) {
  const std::string directory = data_directory();
  RETURN_IF_ERROR(with_phrase(secure_data_directory(), "创建安装位置记录目录失败"));
  const std::string final_path = record_path();
  const std::string part_path = final_path + ".part";
  RETURN_IF_ERROR(write_new_file(part_path, install_dir));
  return replace_file(part_path, final_path);
}

bool is_installed(const std::string& install_dir) {
  return read_install_manifest(install_dir).has_value();
}

InstalledStatus installed_status(const std::string& install_dir,
                                 const std::optional<VerifiedRelease>& release) {
  if (!release) {
    return is_installed(install_dir) ? InstalledStatus::kOutdated : InstalledStatus::kNotInstalled;
  }
  const std::optional<InstallManifest> manifest = read_install_manifest(install_dir);
  if (!manifest) {
    return InstalledStatus::kNotInstalled;
  }
  const Result<std::strong_ordering> order =
      compare_versions(manifest->version, release->latest_version);
  if (!order) {
    return InstalledStatus::kNotInstalled;
  }
  if (*order < 0) {
    return InstalledStatus::kOutdated;
  }
  // A current version in a folder another account could have changed may
  // hold anything under the program's name: it is installed again from a
  // verified package, as an outdated one would be, before anything of it
  // runs as administrator.
  return is_protected_installation(install_dir) ? InstalledStatus::kCurrent
                                                : InstalledStatus::kOutdated;
}

}  // namespace velmo
