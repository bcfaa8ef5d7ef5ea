#include "platform/caller_named_file.h"

#include <optional>
#include <utility>

#include "platform/path_attributes.h"
#include "platform/windows_path.h"

namespace velmo {

namespace {

// A relative path would be resolved against whatever folder the elevated
// process happens to run in, which is nobody's intention.
bool is_absolute(const std::string& path) {
#ifdef _WIN32
  const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  const bool share = path.size() >= 3 && path[0] == '\\' && path[1] == '\\';
  return drive || share;
#else
  return !path.empty() && path[0] == '/';
#endif
}

// Every folder from the file's own up to the root is a real directory, not
// a name standing for another one.
bool folders_on_the_way_are_plain(const std::string& path) {
  std::optional<std::string> folder = parent_path(path);
  while (folder) {
    const std::optional<std::string> up = parent_path(*folder);
    if (!up) {
      // The root itself ("C:\", "/") is where the path starts, not a step.
      return true;
    }
    if (!is_plain_directory(*folder)) {
      return false;
    }
    folder = up;
  }
  return false;
}

}  // namespace

OsResult<File> create_caller_named_file(const std::string& path) {
  if (!is_absolute(path) || !folders_on_the_way_are_plain(path)) {
    return std::unexpected(access_denied());
  }
  ASSIGN_OR_RETURN(File file, File::create_new(path));
  ASSIGN_OR_RETURN(const File::Facts facts, file.facts());
  // Checked again now that the file exists: a folder swapped for a link
  // meanwhile, or a second name made for the new file, means it may be
  // somewhere nobody meant. It is left alone rather than deleted through a
  // path that may lead elsewhere.
  if (!facts.plain_file || facts.links != 1 || !folders_on_the_way_are_plain(path)) {
    return std::unexpected(access_denied());
  }
  return file;
}

}  // namespace velmo
