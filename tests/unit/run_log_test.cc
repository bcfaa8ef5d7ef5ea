#include "platform/run_log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "temp_dir.h"

namespace velmo {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

class RunLogTest : public testing::Test {
 protected:
  RunLogSetup setup(std::string mode = "window") const {
    RunLogSetup s;
    s.folder = dir_.path();
    s.mode = std::move(mode);
    s.allowed_queries = {"version=0.0.0&target=windows&arch=x86_64"};
    return s;
  }

  std::vector<std::string> files_of(std::string_view mode) const {
    std::vector<std::string> names;
    for (const std::string& name : directory_names(dir_.path())) {
      if (is_run_log_file_of_mode(name, mode)) {
        names.push_back(name);
      }
    }
    return names;
  }

  test::TempDir dir_{"velmo-run-log"};
};

size_t count_of(const std::string& text, std::string_view piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

TEST_F(RunLogTest, WritesBomThenLinesInOrderThenTheFinalLine) {
  std::unique_ptr<RunLog> log = RunLog::start(setup("quiet"));
  ASSERT_FALSE(log->path().empty());
  EXPECT_EQ(current_run_log_path(), log->path());
  log_event("policy", "请求策略");
  log_error("download", "下载失败，错误码 12029。");
  log_event("install", "替换 a.exe");
  log->finish("结束，退出码 1603");
  EXPECT_TRUE(current_run_log_path().empty());
  // Nothing is taken after the end.
  log_event("late", "迟到的事件");

  const std::string text = test::read_file(log->path());
  ASSERT_TRUE(text.starts_with(kBom));
  const size_t policy = text.find(" policy 请求策略\r\n");
  const size_t failure = text.find(" download ERROR 下载失败，错误码 12029。\r\n");
  const size_t install = text.find(" install 替换 a.exe\r\n");
  const size_t final_line = text.find(" run 结束，退出码 1603\r\n");
  ASSERT_NE(policy, std::string::npos) << text;
  ASSERT_NE(failure, std::string::npos) << text;
  ASSERT_NE(install, std::string::npos) << text;
  ASSERT_NE(final_line, std::string::npos) << text;
  EXPECT_LT(policy, failure);
  EXPECT_LT(failure, install);
  EXPECT_LT(install, final_line);
  EXPECT_TRUE(text.ends_with(" run 结束，退出码 1603\r\n"));
  EXPECT_EQ(text.find("迟到的事件"), std::string::npos);
  EXPECT_EQ(files_of("quiet").size(), 1u);
}

TEST_F(RunLogTest, EndsWithAPlainLastLineWhenNotFinished) {
  std::string path;
  {
    std::unique_ptr<RunLog> log = RunLog::start(setup());
    path = log->path();
    log_event("run", "开始");
  }
  EXPECT_TRUE(test::read_file(path).ends_with(" run 运行结束。\r\n"));
}

TEST_F(RunLogTest, KeepsTheLastTenRunsOfEachMode) {
  for (int i = 0; i < 12; ++i) {
    test::write_file(dir_.join(run_log_file_name({2026, 1, 1 + i, 0, 0, 0, 0}, 10, "launch")),
                     "old");
  }
  for (int i = 0; i < 3; ++i) {
    test::write_file(dir_.join(run_log_file_name({2026, 1, 1 + i, 0, 0, 0, 0}, 10, "window")),
                     "failed install");
  }
  test::write_file(dir_.join("note.txt"), "kept");

  RunLog::start(setup("launch"))->finish("ok");
  RunLog::start(setup("launch"))->finish("ok");

  const std::vector<std::string> launches = files_of("launch");
  EXPECT_EQ(launches.size(), 10u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(
        path_exists(dir_.join(run_log_file_name({2026, 1, 1 + i, 0, 0, 0, 0}, 10, "launch"))))
        << i;
  }
  EXPECT_EQ(files_of("window").size(), 3u);
  EXPECT_TRUE(path_exists(dir_.join("note.txt")));
}

TEST_F(RunLogTest, PastTheCapOnlyErrorsAndTheFinalLineAreWritten) {
  RunLogSetup s = setup();
  s.cap_bytes = 8 * 1024;
  s.error_allowance = 2 * 1024;
  std::unique_ptr<RunLog> log = RunLog::start(s);
  const std::string filler(100, 'x');
  for (int i = 0; i < 20000; ++i) {
    log_event("flood", filler);
  }
  log_error("install", "替换失败 (os error 5)");
  log->finish("结束，退出码 1603");

  const std::string text = test::read_file(log->path());
  EXPECT_LE(text.size(), s.cap_bytes + s.error_allowance + 256);
  EXPECT_GT(text.size(), s.cap_bytes / 2);
  EXPECT_EQ(count_of(text, "日志已达到大小上限"), 1u);
  EXPECT_NE(text.find(" install ERROR 替换失败 (os error 5)\r\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with(" run 结束，退出码 1603\r\n"));
}

TEST_F(RunLogTest, AFloodOfErrorsStopsAtTheAllowanceButTheFinalLineStillComes) {
  RunLogSetup s = setup();
  s.cap_bytes = 4 * 1024;
  s.error_allowance = 4 * 1024;
  std::unique_ptr<RunLog> log = RunLog::start(s);
  for (int i = 0; i < 5000; ++i) {
    log_error("flood", std::string(80, 'e'));
  }
  log->finish("结束");
  const std::string text = test::read_file(log->path());
  EXPECT_LE(text.size(), s.cap_bytes + s.error_allowance + 256);
  EXPECT_TRUE(text.ends_with(" run 结束\r\n"));
}

TEST_F(RunLogTest, UrlsLoseTheirCredentialsAndQueries) {
  std::unique_ptr<RunLog> log = RunLog::start(setup());
  log_event("download", "来源 https://alice:s3cret@dl.example.com/a.exe?token=abc，范围 0-");
  log_event("policy",
            "https://p.example.com/v1/bootstrap?version=0.0.0&target=windows&arch=x86_64");
  log->finish("http://bob:pw@proxy:8080/");
  const std::string text = test::read_file(log->path());
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  EXPECT_EQ(text.find("alice"), std::string::npos);
  EXPECT_EQ(text.find("token=abc"), std::string::npos);
  EXPECT_EQ(text.find("bob:pw"), std::string::npos);
  EXPECT_NE(text.find("https://***@dl.example.com/a.exe?***，范围 0-"), std::string::npos);
  EXPECT_NE(text.find("bootstrap?version=0.0.0&target=windows&arch=x86_64"), std::string::npos);
}

TEST_F(RunLogTest, LinesFromManyThreadsStayWhole) {
  std::unique_ptr<RunLog> log = RunLog::start(setup());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) {
        log_event("worker", "线程" + std::to_string(t) + "-事件" + std::to_string(i) + "-完");
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  log->finish("done");
  const std::string text = test::read_file(log->path());
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 200; i += 37) {
      EXPECT_EQ(count_of(text, " worker 线程" + std::to_string(t) + "-事件" + std::to_string(i) +
                                   "-完\r\n"),
                1u)
          << t << " " << i;
    }
  }
  EXPECT_EQ(count_of(text, "\r\n"), 801u);
}

TEST_F(RunLogTest, ACopyGetsItsOwnBomTheEarlyLinesAndEveryLineFromThenOn) {
  std::unique_ptr<RunLog> log = RunLog::start(setup("quiet"));
  log_event("run", "头部");
  OsResult<File> copy = File::create_new(dir_.join("caller.log"));
  ASSERT_TRUE(copy.has_value());
  log->add_copy(std::move(*copy));
  log_event("run", "两处都有");
  log->finish("退出码 0");
  const std::string copied = test::read_file(dir_.join("caller.log"));
  EXPECT_TRUE(copied.starts_with(kBom));
  EXPECT_EQ(copied.rfind(kBom), 0u);
  EXPECT_LT(copied.find(" run 头部\r\n"), copied.find("两处都有"));
  EXPECT_NE(copied.find("两处都有"), std::string::npos);
  EXPECT_TRUE(copied.ends_with(" run 退出码 0\r\n"));
  EXPECT_NE(test::read_file(log->path()).find("两处都有"), std::string::npos);
}

TEST_F(RunLogTest, AMissingFolderLeavesTheRunWithoutAFile) {
  RunLogSetup s = setup();
  s.folder = dir_.join("missing");
  std::unique_ptr<RunLog> log = RunLog::start(s);
  EXPECT_TRUE(log->path().empty());
  log_event("run", "无处可写");
  log->finish("结束");
  EXPECT_FALSE(path_exists(s.folder));
}

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

TEST(RunLogWithoutFolderTest, WritesNothingAnywhere) {
  test::TempDir dir("velmo-run-log-none");
  const test::ScopedCurrentDirectory inside(dir.path());
  RunLogSetup setup;
  setup.mode = "window";
  std::unique_ptr<RunLog> log = RunLog::start(setup);
  EXPECT_TRUE(log->path().empty());
  log_event("run", "无处可写");
  log->finish("结束");
  EXPECT_TRUE(directory_names(dir.path()).empty());
}

}  // namespace
}  // namespace velmo
