/*
 * Tests installing the startup launcher on real Windows folders. The fixture fills a temporary
 * install folder with a main program, an install manifest, a launcher source and a launcher of the
 * older layout. install_and_check then runs install_startup_launcher with a given LauncherPlatform
 * and checks the copied launcher, which paths end up hidden, and the desktop shortcut as the shell
 * reads it back through load_link. ShortcutCleanup guards the real desktop, so a test neither
 * replaces nor leaves a shortcut there. The last tests check that both known desktops resolve and
 * that hide_path hides both a file and a folder.
 */
#include "launcher/startup_launcher.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "../unit/temp_dir.h"
#include "launcher/desktop_folder.h"
#include "launcher/desktop_shortcut.h"
#include "launcher/hide_path.h"
#include "platform/file_system.h"
#include "platform/win/handles.h"
#include "platform/win/wide.h"
#include "product_files/install_manifest.h"
#include "product_files/launcher_layout.h"

namespace velmo {
namespace {

// What a saved shortcut says, read back through the shell's own object.
struct LoadedLink {
  std::string target;
  std::string arguments;
  std::string working_directory;
  std::string icon_path;
  int icon_index = -1;
};

// Takes the null-terminated UTF-16 text in the shared buffer and returns it as UTF-8.
std::string text_of(const wchar_t* buffer) {
  return from_wide(buffer);
}

std::optional<LoadedLink> load_link(const std::string& path) {
  // The apartment is declared first, so the link, the file and the id list are all released before
  // it ends.
  const ScopedComApartment apartment(COINIT_APARTMENTTHREADED);
  ComPtr<IShellLinkW> link;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.put_void()))) {
    return std::nullopt;
  }
  ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.put_void())) ||
      FAILED(file->Load(to_wide(path).c_str(), STGM_READ))) {
    return std::nullopt;
  }
  // The target is read from the item id list, which keeps every name in
  // UTF-16. Wine writes the link-info copy of the path (which GetPath
  // reports) in the ANSI code page only, so "工作台" comes back as "???"
  // there; Windows adds the UTF-16 copy to the link info as well.
  PIDLIST_ABSOLUTE raw_items = nullptr;
  if (FAILED(link->GetIDList(&raw_items))) {
    return std::nullopt;
  }
  // Frees the id list on every return path below, including the early failures.
  const UniqueCoTaskMem items(raw_items);
  // One buffer serves every read; each value is converted to UTF-8 before the next call overwrites
  // it.
  wchar_t buffer[MAX_PATH * 2] = {};
  if (!::SHGetPathFromIDListW(raw_items, buffer)) {
    return std::nullopt;
  }
  LoadedLink loaded;
  loaded.target = text_of(buffer);
  if (FAILED(link->GetArguments(buffer, MAX_PATH * 2))) {
    return std::nullopt;
  }
  loaded.arguments = text_of(buffer);
  if (FAILED(link->GetWorkingDirectory(buffer, MAX_PATH * 2))) {
    return std::nullopt;
  }
  loaded.working_directory = text_of(buffer);
  if (FAILED(link->GetIconLocation(buffer, MAX_PATH * 2, &loaded.icon_index))) {
    return std::nullopt;
  }
  loaded.icon_path = text_of(buffer);
  return loaded;
}

// A path that does not exist gives INVALID_FILE_ATTRIBUTES and counts as not hidden.
bool is_hidden(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(to_wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

// The shortcut goes to the prefix's real desktop; it is removed again
// whatever the test's outcome. A shortcut found there before is not ours to
// replace or remove, so the test refuses to run.
class ShortcutCleanup {
 public:
  // The EXPECT reports an existing shortcut but does not stop the test; armed_ stays false then,
  // so the destructor never deletes a file it did not create.
  explicit ShortcutCleanup(std::string path) : path_(std::move(path)) {
    EXPECT_FALSE(path_exists(path_)) << "a shortcut is already there: " << path_;
    armed_ = !path_exists(path_);
  }
  // Because the destructor also runs when an ASSERT returns early, the shortcut is removed on
  // every outcome; a failed removal is ignored.
  ~ShortcutCleanup() {
    if (armed_) {
      (void)remove_file(path_);
    }
  }
  ShortcutCleanup(const ShortcutCleanup&) = delete;
  ShortcutCleanup& operator=(const ShortcutCleanup&) = delete;

  bool armed() const { return armed_; }

 private:
  std::string path_;
  bool armed_ = false;
};

class StartupLauncherWinTest : public testing::Test {
 protected:
  // The older launcher written here must end up hidden after the install, and the install
  // directory's name holds non-ASCII characters.
  StartupLauncherWinTest() {
    EXPECT_TRUE(create_directories(install_dir_));
    test::write_file(main_program_, "MZ workbench");
    EXPECT_TRUE(write_install_manifest(path_join(install_dir_, kInstallManifestFileName),
                                       install_dir_, main_program_, "1.4.0"));
    test::write_file(source_, "MZ launcher");
    test::write_file(layout_.older_launcher, "MZ launcher of the older layout");
  }

  // Installs with `platform` and checks everything the shell and the file
  // system say about the result; the shortcut must land in `desktop`.
  void install_and_check(const LauncherPlatform& platform, KnownFolder desktop) {
    const KnownFolderPath folder = known_folder_path(desktop);
    ASSERT_TRUE(folder.has_value()) << std::hex << folder.error();
    const std::string link_path = path_join(*folder, kDesktopShortcutFileName);
    // Declared before the install, so it outlives every check below and removes the shortcut last.
    const ShortcutCleanup cleanup(link_path);
    // Stops the test before installing when a foreign shortcut is already in place.
    ASSERT_TRUE(cleanup.armed());

    const Result<std::string> launcher =
        install_startup_launcher(install_dir_, launcher_source_at(source_), platform);
    ASSERT_TRUE(launcher.has_value()) << launcher.error();
    EXPECT_EQ(*launcher, layout_.launcher);
    EXPECT_EQ(test::read_file(layout_.launcher), "MZ launcher");
    EXPECT_TRUE(is_hidden(layout_.runtime_folder));
    EXPECT_TRUE(is_hidden(layout_.older_launcher));
    EXPECT_FALSE(is_hidden(layout_.launcher));

    const std::string bytes = test::read_file(link_path);
    // The size check keeps the single byte read below inside the file.
    ASSERT_GT(bytes.size(), 21u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[21]) & 0x20, 0x20);

    // Read back through the shell rather than from the bytes, so the values are the ones a user's
    // click would use.
    const std::optional<LoadedLink> loaded = load_link(link_path);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->target, layout_.launcher);
    EXPECT_EQ(loaded->arguments, "--launch-main");
    EXPECT_EQ(loaded->working_directory, install_dir_);
    // The icon comes from the main program, not from the launcher the shortcut runs.
    EXPECT_EQ(loaded->icon_path, main_program_);
    EXPECT_EQ(loaded->icon_index, 0);
  }

  test::TempDir root_{"velmo-launcher-win"};
  std::string install_dir_ = root_.join("VelmoQen工作台");
  std::string main_program_ = path_join(install_dir_, kMainProgramFileName);
  std::string source_ = root_.join("velmo-assistant.exe");
  LauncherLayout layout_ = launcher_layout(install_dir_);
};

TEST_F(StartupLauncherWinTest, InstallsOnTheUsersDesktop) {
  install_and_check(system_launcher_platform(), KnownFolder::kDesktop);
}

TEST_F(StartupLauncherWinTest, FallsBackToThePublicDesktop) {
  LauncherPlatform platform = system_launcher_platform();
  // Only the user's desktop lookup fails; every other folder still goes to the real lookup, so the
  // public desktop resolves and the install must fall back to it.
  platform.known_folder_path = [](KnownFolder folder) -> KnownFolderPath {
    if (folder == KnownFolder::kDesktop) {
      return std::unexpected(static_cast<uint32_t>(E_FAIL));
    }
    return known_folder_path(folder);
  };
  install_and_check(platform, KnownFolder::kPublicDesktop);
}

TEST(KnownDesktopFolderWinTest, BothDesktopsAreExistingDirectories) {
  const std::pair<KnownFolder, const char*> folders[] = {
      {KnownFolder::kDesktop, kUserDesktopLabel},
      {KnownFolder::kPublicDesktop, kPublicDesktopLabel},
  };
  for (const auto& [folder, label] : folders) {
    const Result<std::string> path =
        known_desktop_folder(folder, label, system_launcher_platform());
    ASSERT_TRUE(path.has_value()) << path.error();
    // Only the suffix is checked, because the leading part differs between users and machines.
    EXPECT_TRUE(path->ends_with("\\Desktop")) << *path;
  }
}

TEST(HidePathWinTest, AttribHidesFilesAndFolders) {
  test::TempDir dir{"velmo-hide"};
  // Names with a space and non-ASCII characters, for both a file and a folder.
  const std::string file = dir.join("隐藏 测试.exe");
  const std::string folder = dir.join("运行 组件");
  test::write_file(file, "MZ");
  ASSERT_TRUE(create_directories(folder));
  for (const std::string& path : {file, folder}) {
    // A new item must start visible, so the later check proves hide_path set the attribute.
    ASSERT_FALSE(is_hidden(path)) << path;
    const Status hidden = hide_path(path);
    ASSERT_TRUE(hidden.has_value()) << hidden.error();
    EXPECT_TRUE(is_hidden(path)) << path;
  }
}

}  // namespace
}  // namespace velmo
