/*
 * Tests the logs command against a temporary ProgramData root. The fixture points that variable at
 * a fresh directory, and add_log writes run logs whose names come from run_log_file_name, so the
 * files look like the ones the program itself writes. The command prints JSON lines: one listing
 * with the folder and the newest log, or, with --tail, that log's last lines. These tests check
 * which file counts as newest, what happens when there are no logs, how line endings are handled,
 * and the usage exit code.
 */
#include "velmo-diag/diag_logs.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "../unit/temp_dir.h"
#include "../unit/test_env.h"
#include "diag_run.h"
#include "environment/data_directory.h"
#include "platform/file_system.h"
#include "platform/run_log_format.h"

namespace velmo::diag {
namespace {

class DiagLogsTest : public testing::Test {
 protected:
  // Recomputed on each call, so it follows the ProgramData override that program_data_ sets for
  // the fixture's lifetime.
  std::string folder() const { return log_directory_path(); }

  // Only the day varies, so the time stamp in the name orders the logs; pid 42 and the mode are
  // also written into the name. The returned path lets a test name the file it expects.
  std::string add_log(int day, const char* mode, std::string_view text) {
    EXPECT_TRUE(create_directories(folder()).has_value());
    const std::string path =
        path_join(folder(), run_log_file_name({2026, 12, day, 9, 0, 0, 0}, 42, mode));
    test::write_file(path, text);
    return path;
  }

  // root_ is declared before program_data_, so the environment is restored before the temporary
  // directory is removed.
  test::TempDir root_{"velmo-diag-logs"};
  test::ScopedEnv program_data_{"ProgramData", root_.join("data")};
};

// Day 2 is written after day 3, so picking by write order would give the wrong file. zzz.log does
// not match the run-log name pattern, so it must be ignored even though it sorts last. Mode plays
// no part in the choice.
TEST_F(DiagLogsTest, NamesTheFolderAndTheNewestLogOfAnyMode) {
  add_log(1, "quiet", "a");
  const std::string newest = add_log(3, "launch", "b");
  add_log(2, "window", "c");
  test::write_file(path_join(folder(), "zzz.log"), "not a run log");

  const DiagRun r = run({"logs"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<nlohmann::json> lines = json_lines(r.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["folder"], folder());
  EXPECT_EQ(lines[0]["newest"], newest);
}

// Without logs the listing still succeeds with a null newest, while tailing has no file to read,
// so it exits 1 with a message on stderr.
TEST_F(DiagLogsTest, WithoutLogsNewestIsNullAndTailFails) {
  const DiagRun listed = run({"logs"});
  ASSERT_EQ(listed.code, 0) << listed.err;
  EXPECT_TRUE(json_lines(listed.out).at(0)["newest"].is_null());

  const DiagRun tailed = run({"logs", "--tail", "5"});
  EXPECT_EQ(tailed.code, 1);
  EXPECT_NE(tailed.err.find("没有找到运行日志"), std::string::npos) << tailed.err;
}

TEST_F(DiagLogsTest, TailPrintsTheNewestLogsLastLines) {
  // Both logs use CRLF endings and begin with a byte order mark; the tail must come from the day-5
  // file, not the older one.
  add_log(1, "quiet", "\xEF\xBB\xBFold\r\n");
  add_log(5, "window", "\xEF\xBB\xBF第一行\r\n第二行\r\n第三行\r\n");
  const DiagRun r = run({"logs", "--tail", "2"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<nlohmann::json> lines = json_lines(r.out);
  // Three lines come out for a tail of two. Only the last two are checked, and they show that the
  // carriage returns are removed.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1]["line"], "第二行");
  EXPECT_EQ(lines[2]["line"], "第三行");
}

TEST_F(DiagLogsTest, MalformedCommandLinesAreUsageErrors) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"logs", "--tail"},
                                             {"logs", "--tail", "x"},
                                             {"logs", "--tail", "-1"},
                                             {"logs", "extra"}}) {
    // A --tail without a count, a count that is not a number, a negative count, and a stray
    // positional argument all give exit code 2.
    EXPECT_EQ(run(args).code, 2) << args.back();
  }
}

}  // namespace
}  // namespace velmo::diag
