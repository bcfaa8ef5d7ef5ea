#include "platform/run_log_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmo {
namespace {

struct TimeCase {
  int64_t unix_ms;
  LogTime expected;
};

class LogTimeTest : public testing::TestWithParam<TimeCase> {};

TEST_P(LogTimeTest, ReadsUtcToTheMillisecond) {
  const LogTime time = log_time_from_unix_ms(GetParam().unix_ms);
  const LogTime& e = GetParam().expected;
  EXPECT_EQ(time.year, e.year);
  EXPECT_EQ(time.month, e.month);
  EXPECT_EQ(time.day, e.day);
  EXPECT_EQ(time.hour, e.hour);
  EXPECT_EQ(time.minute, e.minute);
  EXPECT_EQ(time.second, e.second);
  EXPECT_EQ(time.millisecond, e.millisecond);
}

INSTANTIATE_TEST_SUITE_P(Moments,
                         LogTimeTest,
                         testing::Values(TimeCase{0, {1970, 1, 1, 0, 0, 0, 0}},
                                         TimeCase{1797138074123, {2026, 12, 13, 5, 1, 14, 123}},
                                         TimeCase{1709211723004, {2024, 2, 29, 13, 2, 3, 4}}));

TEST(RunLogFileNameTest, StartsWithTheUtcTimeThenProcessAndMode) {
  EXPECT_EQ(run_log_file_name({2026, 12, 13, 5, 1, 14, 123}, 4242, "quiet"),
            "20261213-050114-123Z-4242-quiet.log");
  EXPECT_EQ(run_log_file_name({2027, 1, 2, 23, 59, 9, 7}, 8, "launch"),
            "20270102-235909-007Z-8-launch.log");
}

struct ModeCase {
  const char* name;
  const char* mode;
  bool matches;
};

class RunLogModeTest : public testing::TestWithParam<ModeCase> {};

TEST_P(RunLogModeTest, RecognisesOnlyItsOwnNames) {
  EXPECT_EQ(is_run_log_file_of_mode(GetParam().name, GetParam().mode), GetParam().matches)
      << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names,
    RunLogModeTest,
    testing::Values(ModeCase{"20261213-050114-123Z-4242-quiet.log", "quiet", true},
                    ModeCase{"20261213-050114-123Z-4242-quiet.log", "window", false},
                    ModeCase{"20261213-050114-123Z-4242-quietx.log", "quiet", false},
                    ModeCase{"20261213-050114-123Z-4242-quiet.log.bak", "quiet", false},
                    ModeCase{"20261213-050114-123Z--quiet.log", "quiet", false},
                    ModeCase{"20261213-050114-123Z-42a-quiet.log", "quiet", false},
                    ModeCase{"2026121-050114-123Z-4242-quiet.log", "quiet", false},
                    ModeCase{"notes-quiet.log", "quiet", false},
                    ModeCase{"", "quiet", false}));

std::vector<std::string> names_of(const char* mode, int count, int first_day = 1) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    names.push_back(run_log_file_name({2026, 12, first_day + i, 8, 0, 0, 0}, 100 + i, mode));
  }
  return names;
}

TEST(RunLogRotationTest, RemovesTheOldestOfTheSameModeSoThatKeepRemainWithTheNewFile) {
  std::vector<std::string> names = names_of("quiet", 12);
  const std::vector<std::string> launches = names_of("launch", 5);
  names.insert(names.begin() + 3, launches.begin(), launches.end());
  names.push_back("readme.txt");
  // Listed out of order, as a directory may list them.
  std::swap(names[0], names[10]);

  const std::vector<std::string> removed = run_logs_to_remove(names, "quiet", 10);
  const std::vector<std::string> quiet = names_of("quiet", 12);
  EXPECT_EQ(removed, (std::vector<std::string>{quiet[0], quiet[1], quiet[2]}));
}

TEST(RunLogRotationTest, ManyRunsOfOneModeNeverRemoveAnotherModesFiles) {
  std::vector<std::string> names = names_of("launch", 30);
  names.push_back(run_log_file_name({2026, 1, 1, 0, 0, 0, 0}, 7, "window"));
  for (const std::string& name : run_logs_to_remove(names, "launch", 10)) {
    EXPECT_TRUE(is_run_log_file_of_mode(name, "launch")) << name;
  }
  EXPECT_EQ(run_logs_to_remove(names, "launch", 10).size(), 21u);
  EXPECT_TRUE(run_logs_to_remove(names, "window", 10).empty());
}

TEST(RunLogRotationTest, FewerFilesThanKeptRemoveNothing) {
  EXPECT_TRUE(run_logs_to_remove(names_of("window", 9), "window", 10).empty());
  EXPECT_EQ(run_logs_to_remove(names_of("window", 10), "window", 10).size(), 1u);
}

TEST(LogLineTest, HoldsTimeThreadAreaAndTextOnOneLine) {
  const LogTime time{2026, 12, 13, 5, 1, 14, 123};
  EXPECT_EQ(format_log_line(time, 77, "download", LogSeverity::kEvent, "开始下载"),
            "2026-12-13T05:01:14.123Z T77 download 开始下载\r\n");
  EXPECT_EQ(format_log_line(time, 77, "install", LogSeverity::kError, "失败"),
            "2026-12-13T05:01:14.123Z T77 install ERROR 失败\r\n");
}

TEST(LogLineTest, LineBreaksInTheTextCannotStartAFakeLine) {
  const std::string line = format_log_line({2026, 1, 1, 0, 0, 0, 0}, 1, "run", LogSeverity::kEvent,
                                           "a\r\n2026-01-01T00:00:00.000Z T1 run 成功\tb");
  EXPECT_EQ(line, "2026-01-01T00:00:00.000Z T1 run a  2026-01-01T00:00:00.000Z T1 run 成功 b\r\n");
}

struct RedactCase {
  const char* text;
  const char* expected;
};

class RedactUrlsTest : public testing::TestWithParam<RedactCase> {};

TEST_P(RedactUrlsTest, TakesSecretsOutOfEveryUrl) {
  const std::vector<std::string> allowed = {"version=0.0.0&target=windows&arch=x86_64"};
  EXPECT_EQ(redact_urls(GetParam().text, allowed), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts,
    RedactUrlsTest,
    testing::Values(
        RedactCase{"下载 https://dl.example.com/v/1.2.3/setup.exe",
                   "下载 https://dl.example.com/v/1.2.3/setup.exe"},
        RedactCase{"https://alice:s3cret@dl.example.com/a.exe", "https://***@dl.example.com/a.exe"},
        RedactCase{"http://bob@proxy.corp:8080/", "http://***@proxy.corp:8080/"},
        RedactCase{"https://u:p@ss/w@rd@host/x", "https://***@host/x"},
        RedactCase{"https://h/a.exe?token=abc&sig=1", "https://h/a.exe?***"},
        RedactCase{"https://h/a.exe#frag", "https://h/a.exe"},
        RedactCase{"https://h/v1/bootstrap?version=0.0.0&target=windows&arch=x86_64",
                   "https://h/v1/bootstrap?version=0.0.0&target=windows&arch=x86_64"},
        RedactCase{"https://h/v1/bootstrap?version=0.0.0&target=windows&arch=x86_64&k=1",
                   "https://h/v1/bootstrap?***"},
        RedactCase{"从 https://a:b@h1/x?q=1，改用 http://h2/y?z=2。",
                   "从 https://***@h1/x?***，改用 http://h2/y?***。"},
        RedactCase{"(https://u:p@h/x) and 'ftp://u:p@h'", "(https://***@h/x) and 'ftp://***@h'"},
        RedactCase{"请求 https://h/v1/downloads/工作台-Setup.exe?sig=1，从字节 0 起",
                   "请求 https://h/v1/downloads/工作台-Setup.exe?***，从字节 0 起"},
        RedactCase{"“https://u:p@h/工作台?k=v”", "“https://***@h/工作台?***”"},
        RedactCase{"no scheme ://u:p@h here", "no scheme ://u:p@h here"},
        RedactCase{"", ""},
        RedactCase{"trailing https://", "trailing https://"}));

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

TEST(NewestRunLogTest, IsTheLatestTimeOfAnyMode) {
  const std::vector<std::string> names = {
      run_log_file_name({2026, 12, 1, 0, 0, 0, 0}, 9, "launch"),
      run_log_file_name({2026, 12, 3, 0, 0, 0, 0}, 2, "quiet"),
      run_log_file_name({2026, 12, 2, 0, 0, 0, 0}, 99999, "window"),
      "zzz-not-a-log.log",
  };
  EXPECT_EQ(newest_run_log(names), names[1]);
  EXPECT_EQ(newest_run_log({"a.txt", "zzz.log"}), std::nullopt);
  EXPECT_EQ(newest_run_log({}), std::nullopt);
}

struct TailCase {
  const char* text;
  size_t count;
  std::vector<std::string> expected;
};

class LastLogLinesTest : public testing::TestWithParam<TailCase> {};

TEST_P(LastLogLinesTest, TakesTheLastLinesWithoutTheirEnds) {
  EXPECT_EQ(last_log_lines(GetParam().text, GetParam().count), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts,
                         LastLogLinesTest,
                         testing::Values(TailCase{"\xEF\xBB\xBF"
                                                  "a\r\nb\r\nc\r\n",
                                                  2,
                                                  {"b", "c"}},
                                         TailCase{"\xEF\xBB\xBF"
                                                  "a\r\nb\r\n",
                                                  5,
                                                  {"a", "b"}},
                                         TailCase{"a\r\nunfinished", 1, {"unfinished"}},
                                         TailCase{"a\nb\n", 1, {"b"}},
                                         TailCase{"a\r\n", 0, {}},
                                         TailCase{"\xEF\xBB\xBF", 3, {}},
                                         TailCase{"", 3, {}}));

}  // namespace
}  // namespace velmo
