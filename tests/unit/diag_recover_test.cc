/*
 * Tests the recover command against an installation that InstallFixture builds in a temporary
 * directory. A single test runs the command three times on the same install: once while it is
 * intact, once with the program and manifest present only under their backup names, and once with
 * the manifest gone. Each run prints one JSON line per action and then a state line. The test
 * checks that output line by line, along with the exit code, stderr, and whether the files on disk
 * were changed.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "diag_run.h"
#include "install_fixture.h"
#include "platform/file_system.h"

namespace velmo::diag {
namespace {

using test::InstallFixture;

// The four cases are: no directory, a directory given as a positional argument, a flag without its
// value, and an unknown flag. args.size() names the case that failed.
TEST(DiagRecoverTest, MalformedCommandLinesAreUsageErrors) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"recover"},
                                             {"recover", "D"},
                                             {"recover", "--install-dir"},
                                             {"recover", "--dir", "D"}}) {
    EXPECT_EQ(run(args).code, kExitUsage) << args.size();
  }
}

// The three outcomes: nothing to do, a recovery, and a directory without a
// program that can be proven (a state line, the message, nothing moved).
TEST(DiagRecoverTest, PrintsOneLinePerActionThenTheState) {
  InstallFixture machine;
  // make_old_installation leaves version 1.0.0 in place, and every state line below reports that
  // version.
  machine.make_old_installation();
  const std::vector<std::string> args = {"recover", "--install-dir", machine.install_dir()};

  // On an intact install, recover reports no action and then the installed state.
  const DiagRun healthy = run(args);
  EXPECT_EQ(healthy.code, kExitSuccess) << healthy.err;
  EXPECT_EQ(healthy.out,
            "{\"action\":\"none\"}\n{\"state\":\"installed\",\"version\":\"1.0.0\"}\n");

  const std::string program = machine.in_dir(kMainProgramFileName);
  const std::string manifest = machine.in_dir(kInstallManifestFileName);
  // Only the backup copies of the program and the manifest remain under the directory's names;
  // recover must move both back.
  ASSERT_TRUE(rename_path(program, program + ".velmo-update-backup"));
  ASSERT_TRUE(rename_path(manifest, manifest + ".velmo-update-backup"));
  const DiagRun recovered = run(args);
  EXPECT_EQ(recovered.code, kExitSuccess) << recovered.err;
  const std::vector<nlohmann::json> lines = json_lines(recovered.out);
  // Three lines come out: the manifest is restored first, then the program, then the state. Each
  // restore line names the backup path and the destination.
  ASSERT_EQ(lines.size(), 3u) << recovered.out;
  EXPECT_EQ(lines[0], (nlohmann::json{{"action", "restored"},
                                      {"item", "manifest"},
                                      {"from", manifest + ".velmo-update-backup"},
                                      {"to", manifest}}));
  EXPECT_EQ(lines[1], (nlohmann::json{{"action", "restored"},
                                      {"item", "program"},
                                      {"from", program + ".velmo-update-backup"},
                                      {"to", program}}));
  EXPECT_EQ(lines[2], (nlohmann::json{{"state", "installed"}, {"version", "1.0.0"}}));
  // The restored files must be the fixture's originals, not just files that exist under the right
  // names.
  EXPECT_TRUE(machine.old_installation_intact());

  // Once the manifest is deleted and has no backup, the program cannot be confirmed. The run
  // fails, prints only the unrecovered state, explains on stderr, and leaves the program file with
  // its old content.
  ASSERT_TRUE(remove_file(manifest));
  const DiagRun refused = run(args);
  EXPECT_EQ(refused.code, kExitFailure);
  EXPECT_EQ(refused.out, "{\"state\":\"unrecovered\"}\n");
  EXPECT_EQ(refused.err,
            "安装目录中没有能确认的工作台主程序和安装清单，未做任何改动；请重新安装工作台。\n");
  EXPECT_EQ(InstallFixture::read_file_or_empty(program), InstallFixture::kOldProgram);
}

}  // namespace
}  // namespace velmo::diag
