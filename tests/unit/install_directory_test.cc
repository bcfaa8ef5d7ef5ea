/*
 * Tests prepare_install_directory, which creates an install directory or takes over an existing
 * one, and then either leaves it protected or refuses it with kUnprotectableInstallDirMessage. An
 * existing directory is refused when it holds a name the installer does not recognize. A
 * ScopedMutationRecorder records each directory creation and security change, and it can inject a
 * failure or run a hook before a chosen change. The loose probe makes one path, held in the global
 * g_loose_path, report security that every signed-in user may change. Each test sets that global
 * before it installs the probe. On POSIX, further cases build states with chmod, chown, link and
 * symlink, and compare is_protected_installation before and after.
 */
#include "install/install_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "environment/installation_protection.h"
#include "install/main_program_install.h"
#include "mutation_recorder.h"
#include "platform/file_system.h"
#include "platform/hard_link_count.h"
#include "platform/object_security.h"
#include "platform/secure_directory.h"
#include "product_files/install_manifest.h"
#include "temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace velmo {
namespace {

// The only path the loose probe answers for. Any other path gets nullopt, so its real security is
// read. Clearing the global makes the real security show for every path.
std::string g_loose_path;
// The directory as the root of a second disk leaves it: every signed-in
// user may change what is created there.
std::optional<ObjectSecurity> loose(const std::string& path) {
  // Paths other than the scripted one fall through to the real security.
  if (path != g_loose_path) {
    return std::nullopt;
  }
  // The administrators group owns the directory, but one allow rule grants a broad mask to another
  // SID. This is the state that prepare must repair or refuse.
  return ObjectSecurity{.owner_sid = kAdministratorsSid,
                        .rules = {{.sid = "S-1-5-11", .allow = true, .mask = 0x1301BF}}};
}

// root_ is declared before dir_ because members are initialized in declaration order, and dir_'s
// initializer calls root_.join.
class InstallDirectoryPrepareTest : public testing::Test {
 protected:
  test::TempDir root_{"velmo-install-dir"};
  std::string dir_ = root_.join("VelmoQen工作台");
  // Records every mutation made during the test and can inject failures into them.
  test::ScopedMutationRecorder changes_;
};

// Tools does not exist yet, so the parents must be created too. The last recorded creation is the
// directory itself. No security change is recorded, which shows the directory was created
// protected rather than repaired afterwards.
TEST_F(InstallDirectoryPrepareTest, NewDirectoryIsCreatedProtectedWithItsParents) {
  dir_ = path_join(root_.join("Tools"), "VelmoQen工作台");
  ASSERT_TRUE(prepare_install_directory(dir_));
  EXPECT_TRUE(is_secure_directory(dir_));
  EXPECT_EQ(changes_.paths(Mutation::kCreateDirectory).back(), dir_);
  EXPECT_TRUE(changes_.paths(Mutation::kSetSecurity).empty());
}

TEST_F(InstallDirectoryPrepareTest, CreationFailureKeepsItsMessage) {
  // Injects an OS error into the creation of dir_ only.
  changes_.fail(Mutation::kCreateDirectory, dir_);
  const Status prepared = prepare_install_directory(dir_);
  ASSERT_FALSE(prepared.has_value());
  // The message keeps the step's prefix, followed by the injected error text and its OS code.
  EXPECT_EQ(prepared.error(), "创建安装目录失败：injected (os error 5)");
}

// An installation made before its directory was protected: the next install
// or update gives it the protected list. A folder that also holds the
// user's own things is refused and left as it is.
TEST_F(InstallDirectoryPrepareTest, LooseInstallationIsProtected) {
  // name labels each failure. files are created with content "x" inside the directory.
  // protected_now says whether prepare should succeed.
  struct Case {
    const char* name;
    std::vector<std::string> files;
    bool protected_now;
  };
  const Case cases[] = {
      {"empty", {}, true},
      {"installation",
       {"VelmoQen工作台.exe", "install-manifest.json", "运行组件", "engine-db"},
       true},
      {"leftovers of an update",
       {"VelmoQen工作台.exe.velmo-update-backup", "install-manifest.json.velmo-update-backup",
        "VelmoQen工作台.exe.velmo-install-partial"},
       true},
      {"the user's own files beside it", {"VelmoQen工作台.exe", "notes.txt"}, false},
      {"a name that only starts like ours", {"VelmoQen工作台.exe-old"}, false},
  };
  // Each case gets its own TempDir, so files from one case never reach the next.
  for (const Case& c : cases) {
    test::TempDir root("velmo-install-dir");
    const std::string dir = root.join("IDE");
    ASSERT_TRUE(create_directories(dir));
    for (const std::string& name : c.files) {
      test::write_file(path_join(dir, name), "x");
    }
    // The new directory reports loose security until the hook below clears the global.
    g_loose_path = dir;
    // The probe stays in effect only for this iteration, because it is scoped to the loop body.
    const ScopedObjectSecurityProbe probe(loose);
    test::ScopedMutationRecorder changes;
    // Read for real once repaired.
    changes.before(Mutation::kSetSecurity, dir, [] { g_loose_path.clear(); });

    // Installation names and update leftovers are accepted. Unknown names such as notes.txt, or a
    // name that merely begins like the program's, lead to refusal.
    const Status prepared = prepare_install_directory(dir);

    // An accepted directory must succeed. A refused one must fail with the unprotectable message
    // and nothing else.
    if (c.protected_now) {
      ASSERT_TRUE(prepared) << c.name << ": " << prepared.error();
    } else {
      ASSERT_FALSE(prepared.has_value()) << c.name;
      EXPECT_EQ(prepared.error(), kUnprotectableInstallDirMessage) << c.name;
    }
    // Security is set exactly once, on dir, when the directory is accepted. It is never set on a
    // refusal, so the refusal comes before any change.
    EXPECT_EQ(changes.paths(Mutation::kSetSecurity),
              c.protected_now ? std::vector<std::string>{dir} : std::vector<std::string>{})
        << c.name;
    // In both outcomes every file keeps its "x" content, so prepare neither removes nor rewrites
    // what it finds.
    for (const std::string& name : c.files) {
      EXPECT_EQ(test::read_file(path_join(dir, name)), "x") << c.name << ": " << name;
    }
  }
}

// The directory is loose and the security change fails. The injected error then ends the install
// instead of being ignored.
TEST_F(InstallDirectoryPrepareTest, RefusedProtectionFailsTheInstall) {
  ASSERT_TRUE(create_directories(dir_));
  g_loose_path = dir_;
  const ScopedObjectSecurityProbe probe(loose);
  changes_.fail(Mutation::kSetSecurity, dir_);
  const Status prepared = prepare_install_directory(dir_);
  ASSERT_FALSE(prepared.has_value());
  // This failure carries the check step's prefix, not the creation prefix.
  EXPECT_EQ(prepared.error(), "检查安装目录失败：injected (os error 5)");
}

// A directory freshly made under the temp root already counts as secure, so no security change is
// recorded.
TEST_F(InstallDirectoryPrepareTest, TrustedDirectoryIsLeftAsItIs) {
  ASSERT_TRUE(create_directories(dir_));
  ASSERT_TRUE(prepare_install_directory(dir_));
  EXPECT_TRUE(changes_.paths(Mutation::kSetSecurity).empty());
}

#ifndef _WIN32
// The uid these cases chown to, standing for another account. The chown calls assert success, so
// these cases need a process allowed to change ownership.
constexpr uid_t kOtherAccount = 65534;

// Install directories as other accounts could have left them. Each ends
// protected or refused, never trusted as it was: the elevated launch and
// the rating of a current installation both ask is_protected_installation.
TEST(InstallDirectoryStatesTest, EachEndsProtectedOrRefused) {
  // arrange builds one state inside the directory. prepared says whether prepare_install_directory
  // should succeed on it.
  struct Case {
    const char* name;
    void (*arrange)(const std::string& dir);
    bool prepared;
  };
  const Case cases[] = {
      {"empty and world-writable",
       [](const std::string& dir) { ASSERT_EQ(::chmod(dir.c_str(), 0777), 0); }, true},
      {"world-writable with the user's own file",
       [](const std::string& dir) {
         // An unrecognized file makes this world-writable directory one that is refused.
         test::write_file(path_join(dir, "notes.txt"), "mine");
         ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
       },
       false},
      {"a current manifest and a program another account wrote",
       [](const std::string& dir) {
         // The program, the manifest and the directory itself all belong to the other account.
         // Prepare is still expected to succeed, so ownership alone is not a reason to refuse.
         const std::string program = path_join(dir, "VelmoQen工作台.exe");
         const std::string manifest = path_join(dir, "install-manifest.json");
         test::write_file(program, "planted");
         test::write_file(manifest, "{}");
         for (const std::string& path : {dir, program, manifest}) {
           ASSERT_EQ(::chown(path.c_str(), kOtherAccount, kOtherAccount), 0);
         }
         ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
       },
       true},
      {"world-writable runtime folder",
       [](const std::string& dir) {
         // The runtime folder, not the install directory, is the one left world-writable here.
         const std::string runtime = path_join(dir, "运行组件");
         ASSERT_TRUE(create_directories(runtime));
         test::write_file(path_join(runtime, "VelmoQen工作台启动器.exe"), "MZ");
         ASSERT_EQ(::chmod(runtime.c_str(), 0777), 0);
       },
       true},
      {"command library owned by another account",
       [](const std::string& dir) {
         // Only the command library directory changes owner. Its content stays empty.
         const std::string library = path_join(dir, "engine-db");
         ASSERT_TRUE(create_directories(library));
         ASSERT_EQ(::chown(library.c_str(), kOtherAccount, kOtherAccount), 0);
       },
       true},
      {"main program with a second name",
       [](const std::string& dir) {
         // The second name is created next to dir, outside it, so the program's link count becomes
         // 2.
         const std::string program = path_join(dir, "VelmoQen工作台.exe");
         test::write_file(program, "MZ");
         ASSERT_EQ(::link(program.c_str(), (dir + ".second-name.exe").c_str()), 0);
       },
       true},
  };
  // Each case runs in a fresh TempDir, so arranged states never overlap.
  for (const Case& c : cases) {
    test::TempDir root("velmo-install-states");
    const std::string dir = root.join("IDE");
    ASSERT_TRUE(create_directories(dir));
    c.arrange(dir);
    // Every arranged state must start out unprotected, so the test only passes if prepare changes
    // or refuses it.
    EXPECT_FALSE(is_protected_installation(dir)) << c.name;

    const Status prepared = prepare_install_directory(dir);

    // On refusal the directory keeps mode 0777 and the user's file keeps its content.
    ASSERT_EQ(prepared.has_value(), c.prepared) << c.name;
    if (!prepared) {
      EXPECT_EQ(prepared.error(), kUnprotectableInstallDirMessage) << c.name;
      EXPECT_EQ(test::mode_of(dir), 0777u) << c.name << ": left as it was";
      EXPECT_EQ(test::read_file(path_join(dir, "notes.txt")), "mine") << c.name;
      continue;
    }
    // After success, every entry directly inside must be a secure directory or a trusted file.
    EXPECT_TRUE(is_secure_directory(dir)) << c.name;
    for (const std::string& name : directory_names(dir)) {
      const std::string path = path_join(dir, name);
      // value_or(1) treats an unreadable link count as a single link, so such an entry still gets
      // the secure-or-trusted check.
      if (hard_link_count(path).value_or(1) > 1) {
        // Never repaired through a name that also stands elsewhere.
        EXPECT_FALSE(is_trusted_file(path)) << c.name << ": " << name;
        continue;
      }
      EXPECT_TRUE(is_secure_directory(path) || is_trusted_file(path)) << c.name << ": " << name;
    }
    // What is left runs only once an install put a verified program there:
    // it moves an untrusted program's name away and writes its own.
    const std::string program = path_join(dir, "VelmoQen工作台.exe");
    // An untrusted program is removed, and a program and manifest are written in its place when
    // none is present. After that the directory must count as a protected installation.
    if (path_exists(program) && !is_trusted_file(program)) {
      ASSERT_TRUE(remove_file(program));
    }
    if (!path_exists(program)) {
      test::write_file(program, "MZ");
      test::write_file(path_join(dir, "install-manifest.json"), "{}");
    }
    // This holds for every accepted case, including the one where another account planted the
    // program.
    EXPECT_TRUE(is_protected_installation(dir)) << c.name;
  }
}

// An installation that was already current gets only the launcher and the
// shortcut; its directory is made ours first all the same, or refused.
TEST(InstallDirectoryStatesTest, LauncherStepOfACurrentInstallationProtectsFirst) {
  // users_file adds notes.txt to an otherwise current installation whose directory has been made
  // world-writable.
  struct Case {
    const char* name;
    bool users_file;
  };
  for (const Case c : {Case{"installation only", false}, Case{"with the user's file", true}}) {
    test::TempDir root("velmo-install-states");
    const std::string dir = root.join("IDE");
    ASSERT_TRUE(create_directories(dir));
    // The program and a 1.0.0 manifest make the directory a current installation before it is
    // loosened.
    const std::string program = path_join(dir, kMainProgramFileName);
    test::write_file(program, "MZ");
    ASSERT_TRUE(
        write_install_manifest(path_join(dir, kInstallManifestFileName), dir, program, "1.0.0"));
    if (c.users_file) {
      test::write_file(path_join(dir, "notes.txt"), "mine");
    }
    const std::string assistant = root.join("assistant.exe");
    test::write_file(assistant, "MZ assistant");
    // The directory is loosened only after its files are written, so the launcher step starts from
    // a loose directory.
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);

    // The launcher step runs through install_services_with_assistant, copying the assistant file
    // written above.
    const Status launcher = install_services_with_assistant(launcher_source_at(assistant))
                                .install_startup_launcher(dir);

    // With the user's file present the step is refused before it writes anything. No runtime
    // folder exists and the mode stays 0777.
    if (c.users_file) {
      ASSERT_FALSE(launcher.has_value()) << c.name;
      EXPECT_EQ(launcher.error(), kUnprotectableInstallDirMessage) << c.name;
      EXPECT_FALSE(path_exists(path_join(dir, "运行组件"))) << c.name << ": nothing written";
      EXPECT_EQ(test::mode_of(dir), 0777u) << c.name;
    } else {
      // The desktop may be missing here; the directory was protected before.
      EXPECT_EQ(test::mode_of(dir), 0755u) << c.name;
    }
  }
}

TEST(InstallDirectoryStatesTest, MissingParentsAreCreatedProtected) {
  // Three levels are missing: Tools, IDEs and the final directory.
  test::TempDir root("velmo-install-states");
  const std::string top = root.join("Tools");
  const std::string middle = path_join(top, "IDEs");
  const std::string dir = path_join(middle, "VelmoQen工作台");
  ::umask(0);
  // The process mask is zero at this point, so folders would come out world-writable if prepare
  // relied on it. The 0755 checks below show that the modes are set explicitly. The mask is
  // afterwards set to 022, not to its earlier value.
  const Status prepared = prepare_install_directory(dir);
  ::umask(022);
  ASSERT_TRUE(prepared) << prepared.error();
  // Each created level gets 0755, the parents as well as the final directory.
  for (const std::string& folder : {top, middle, dir}) {
    EXPECT_EQ(test::mode_of(folder), 0755u) << folder;
  }
}

// A folder above that others may change lets them rename it away and build
// the path again, with their own program where ours was.
TEST(InstallDirectoryStatesTest, ReplaceableFolderAboveIsRefused) {
  // The parent is world-writable without the sticky bit, so prepare refuses the directory and it
  // stays unprotected.
  test::TempDir root("velmo-install-states");
  const std::string parent = root.join("Shared");
  const std::string dir = path_join(parent, "IDE");
  ASSERT_TRUE(create_directories(dir));
  ASSERT_EQ(::chmod(parent.c_str(), 0777), 0);
  const Status refused = prepare_install_directory(dir);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), kUnprotectableInstallDirMessage);
  EXPECT_FALSE(is_protected_installation(dir));

  // With the sticky bit (as /tmp has), only an entry's owner may rename it.
  ASSERT_EQ(::chmod(parent.c_str(), 01777), 0);
  // The same directory is accepted once only the parent's sticky bit has changed, so the refusal
  // came from the parent alone.
  EXPECT_TRUE(prepare_install_directory(dir));
}

// A world-writable directory that holds only the program is repaired in place rather than refused.
TEST_F(InstallDirectoryPrepareTest, WorldWritableInstallationGetsOwnerOnlyWrites) {
  ASSERT_TRUE(create_directories(dir_));
  test::write_file(path_join(dir_, "VelmoQen工作台.exe"), "MZ");
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  ASSERT_TRUE(prepare_install_directory(dir_));
  struct stat info {};
  ASSERT_EQ(::stat(dir_.c_str(), &info), 0);
  // Masking with 07777 keeps the setuid, setgid and sticky bits in the comparison, so the mode
  // must be exactly 0755 with none of them set.
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  // The program's content is left as it was.
  EXPECT_EQ(test::read_file(path_join(dir_, "VelmoQen工作台.exe")), "MZ");
}

// dir_ is a symlink to another directory. The refusal message names an unsupported kind of
// directory, and no security change is recorded, so nothing is changed through the link.
TEST_F(InstallDirectoryPrepareTest, LinkInPlaceOfTheDirectoryIsRefused) {
  const std::string target = root_.join("elsewhere");
  ASSERT_TRUE(create_directories(target));
  ASSERT_EQ(::symlink(target.c_str(), dir_.c_str()), 0);
  const Status prepared = prepare_install_directory(dir_);
  ASSERT_FALSE(prepared.has_value());
  EXPECT_EQ(prepared.error(), "安装目录不是受支持的普通目录，已拒绝写入。");
  EXPECT_TRUE(changes_.paths(Mutation::kSetSecurity).empty());
}
#endif

}  // namespace
}  // namespace velmo
