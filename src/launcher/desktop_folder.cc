/*
 * Finds a desktop folder to hold a shortcut: the current user's desktop when the shell names it
 * and it is an existing directory, otherwise the public desktop.
 */
#include "launcher/desktop_folder.h"

#include "platform/followed_object.h"
#include "platform/hresult_text.h"

namespace velmo {

Result<std::string> known_desktop_folder(KnownFolder folder,
                                         std::string_view label,
                                         const LauncherPlatform& platform) {
  const std::string label_text(label);
  KnownFolderPath path = platform.known_folder_path(folder);
  if (!path) {
    return fail(hresult_failure("没有找到" + label_text + "目录", path.error()));
  }
  if (!is_directory_following_links(*path)) {
    return fail(label_text + "目录不可用。");
  }
  return std::move(*path);
}

Result<std::string> find_desktop_folder(const LauncherPlatform& platform) {
  Result<std::string> user =
      known_desktop_folder(KnownFolder::kDesktop, kUserDesktopLabel, platform);
  if (user) {
    return user;
  }
  Result<std::string> shared =
      known_desktop_folder(KnownFolder::kPublicDesktop, kPublicDesktopLabel, platform);
  if (shared) {
    return shared;
  }
  // Both failure messages are kept, the user desktop's first, so the reason for each refusal is
  // visible.
  return fail("没有找到可用的桌面目录：" + user.error() + "；" + shared.error());
}

}  // namespace velmo
