/*
 * Tests the install command through run(), which captures the exit code and both output streams.
 * Each worker event must serialise to a JSON object that holds only the fields its kind sets.
 * Malformed command lines must end with the usage exit code and print nothing. An endpoint that
 * cannot be reached must fail before any event line is written.
 */
#include "velmo-diag/diag_install.h"

#include <gtest/gtest.h>

#include "diag_run.h"

namespace velmo::diag {
namespace {

// The expected strings are compared with dump() output character for character, so key order, the
// non-ASCII text as it is written, and the numeric form of the component are all part of what is
// checked.
TEST(DiagInstallTest, EventsCarryOnlyTheirVariantsFields) {
  struct Case {
    WorkerEvent event;
    const char* json;
  };
  // The cases run from events with the most fields to those with none; policy_ready with an empty
  // argument yields only the event name, so an empty policy adds no field at all.
  const Case cases[] = {
      {WorkerEvent::progress(Component::Workbench, 37, "正在下载 x"),
       R"({"event":"Progress","component":5,"percent":37,"message":"正在下载 x"})"},
      {WorkerEvent::installing(Component::WebView2Runtime, "正在联网安装"),
       R"({"event":"Installing","component":4,"message":"正在联网安装"})"},
      {WorkerEvent::component_downloaded(Component::WebView2Runtime),
       R"({"event":"ComponentDownloaded","component":4})"},
      {WorkerEvent::component_installed(Component::Workbench),
       R"({"event":"ComponentInstalled","component":5})"},
      {WorkerEvent::install_completed(), R"({"event":"InstallCompleted"})"},
      {WorkerEvent::install_failed("安装程序执行失败，错误码 1。"),
       R"({"event":"InstallFailed","message":"安装程序执行失败，错误码 1。"})"},
      {WorkerEvent::policy_ready({}), R"({"event":"PolicyReady"})"},
  };
  // Comparing the whole dumped text, rather than looking up single keys, also catches a stray
  // field that a kind should not carry.
  for (const Case& c : cases) {
    EXPECT_EQ(worker_event_json(c.event).dump(), c.json);
  }
}

TEST(DiagInstallTest, MalformedCommandLinesAreUsageErrors) {
  // The cases are: no install directory, an endpoint but still no directory, a flag without its
  // value, a wait that is not a number, a negative wait, and an unknown flag.
  const std::vector<std::vector<std::string>> cases = {
      {"install"},
      {"install", "--endpoint", "https://localhost"},
      {"install", "--install-dir"},
      {"install", "--install-dir", "D", "--webview2-wait-seconds", "soon"},
      {"install", "--install-dir", "D", "--webview2-wait-seconds", "-1"},
      {"install", "--install-dir", "D", "--colour", "blue"},
  };
  for (const auto& args : cases) {
    const DiagRun result = run(args);
    // args.back() goes into the failure message, so a failing case can be told apart from the
    // others.
    EXPECT_EQ(result.code, kExitUsage) << args.back();
    EXPECT_TRUE(result.out.empty());
  }
}

// The policy comes first: without it nothing is checked or installed.
TEST(DiagInstallTest, UnreachableEndpointFailsBeforeAnyEvent) {
  // No policy can be fetched from port 1 on the loopback address, so the run must stop at its
  // first step, leaving stdout empty and putting the reason on stderr.
  const DiagRun result = run({"install", "--install-dir", "D", "--endpoint", "http://127.0.0.1:1"});
  EXPECT_EQ(result.code, kExitFailure);
  EXPECT_TRUE(result.out.empty()) << result.out;
  EXPECT_FALSE(result.err.empty());
}

}  // namespace
}  // namespace velmo::diag
