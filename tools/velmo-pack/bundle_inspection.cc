/*
 * Opens a bundle by path, measures its size and runs the bundle reader's verified read over it.
 * The result is wrapped with the file length so callers can compare where the data ends with where
 * the file ends. Failures to open or size the file name the path; the reader's refusals are passed
 * on unchanged.
 */
#include "velmo-pack/bundle_inspection.h"

#include <utility>

#include "bundle/bundle_source.h"
#include "platform/file_system.h"

namespace velmo::pack {

Result<InspectedBundle> inspect_open_bundle(File& file,
                                            uint64_t file_bytes,
                                            std::optional<std::string_view> target_version) {
  FileBundleSource source(file);
  ASSIGN_OR_RETURN(VerifiedBundle bundle, read_verified_bundle(source, file_bytes, target_version));
  return InspectedBundle{file_bytes, std::move(bundle)};
}

Result<InspectedBundle> inspect_bundle(const std::string& path,
                                       std::optional<std::string_view> target_version) {
  OsResult<File> file = File::open_for_read(path);
  if (!file) {
    return fail("cannot open '" + path + "': " + describe_os_error(file.error()));
  }
  // The size is taken by path after the open succeeded, and its failure is reported with the OS
  // error's description, just as for the open.
  const OsResult<uint64_t> bytes = file_size(path);
  if (!bytes) {
    return fail("cannot read '" + path + "': " + describe_os_error(bytes.error()));
  }
  return inspect_open_bundle(*file, *bytes, target_version);
}

}  // namespace velmo::pack
