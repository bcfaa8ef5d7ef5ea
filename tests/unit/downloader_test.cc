/*
 * Exercises download_file through a fixture that supplies a fake HTTP opener, a clock the test
 * controls, and a pause callback that only records each pause and moves that clock, so resumes and
 * time windows run without real waiting. Each test scripts answers on FakeHttp and calls
 * download(). It then checks the result or error text, the side file and final file on disk, the
 * requests the fake saw, and the progress values that were reported. The cases cover reuse of
 * verified files, range resumes, status handling, size caps, slow transfers, foreign-owned or
 * linked files, retry pauses with jitter, mirror fallback, side-file names, the download directory
 * and run-log lines.
 */
#include "network/downloader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "environment/data_directory.h"
#include "fake_http.h"
#include "network/sha256_file.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/object_security.h"
#include "platform/run_log.h"
#include "platform/sha256.h"
#include "temp_dir.h"
#include "test_env.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test::FakeAnswer;

// Hex SHA-256 of a string's bytes, giving the digest that the downloaded file must match.
std::string digest_of(const std::string& content) {
  return digest_to_hex(sha256_of(std::as_bytes(std::span(content.data(), content.size()))).value());
}

// Lower-cases letters one byte at a time; the cast to unsigned char keeps tolower defined for
// bytes above 127.
std::string lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

class DownloaderTest : public testing::Test {
 protected:
  void SetUp() override {
    // A random number plus the test name makes the directory unique, so separate runs, and tests
    // running side by side, never share side or final files.
    dir_ =
        fs::temp_directory_path() / ("velmo-dl-" + std::to_string(std::random_device{}()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // The mt19937 seeded with 3 gives the same 1000 bytes, and so the same digest, on every run.
    content_.resize(1000);
    std::mt19937 random(3);
    for (char& c : content_) {
      c = static_cast<char>(random());
    }
    // The URL has no port, so https yields port 443, as the first test checks.
    item_ = DownloadItem{"pkg.package", "https://localhost/files/pkg.package", digest_of(content_),
                         content_.size()};
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // The side file is the final name with its last extension replaced by .partial, as
  // PartialFileNameTest shows for other names.
  std::string final_path() const { return path("pkg.package"); }
  std::string partial_path() const { return path("pkg.partial"); }

  // Binary mode keeps the bytes as given, and the file is created or truncated.
  void write(const std::string& file, const std::string& data) {
    std::ofstream(file, std::ios::binary)
        .write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Pauses are recorded and move the fixture's clock instead of waiting.
  Result<std::string> download() {
    // Only progress is cleared per call; requests, pauses and the clock keep adding up across
    // calls, which lets tests inspect a second attempt after a first.
    progress_.clear();
    return download_file(
        item_, dir_.string(), [this](uint64_t n) { progress_.push_back(n); }, http_.opener(),
        [this] { return now_; },
        [this](std::chrono::steady_clock::duration pause) {
          pauses_.push_back(pause);
          now_ += pause;
        });
  }

  // Once the scripted answers are used up, every request gets the rest of
  // the fixture's file from its range offset, in the given answer's manner.
  void serve_content(FakeAnswer manner) {
    // Each answer starts as a copy of manner, so its chunk size and before_read hook apply to
    // every request served this way.
    http_.serve([this, manner](const HttpRequest& request) {
      FakeAnswer answer = manner;
      const size_t offset = static_cast<size_t>(request.range_offset.value_or(0));
      // A request that carries a range offset gets 206, any other gets 200. The offset is clamped
      // to the content size so substr cannot throw.
      answer.status = offset > 0 ? 206 : 200;
      answer.body = content_.substr(std::min(offset, content_.size()));
      return answer;
    });
  }

  // Replaces the fixture's file by `size` bytes of other content.
  void use_content(size_t size) {
    // Seed 5, unlike SetUp's 3, produces different bytes. The digest and size are updated together
    // so the item still describes the content.
    content_.resize(size);
    std::mt19937 random(5);
    for (char& c : content_) {
      c = static_cast<char>(random());
    }
    item_.sha256 = digest_of(content_);
    item_.bytes = size;
  }

  // Moves the fixture's clock by `step` before each read of the answer.
  std::function<void()> clock_step(std::chrono::seconds step) {
    // Moving the clock by a fixed step before each read makes a transfer's rate exact: for
    // example, 8192 bytes every 15 seconds.
    return [this, step] { now_ += step; };
  }

  fs::path dir_;
  std::string content_;
  DownloadItem item_;
  test::FakeHttp http_;
  std::vector<uint64_t> progress_;
  std::vector<std::chrono::steady_clock::duration> pauses_;
  std::chrono::steady_clock::time_point now_;
};

TEST_F(DownloaderTest, FreshDownloadIsVerifiedAndGetsItsFinalName) {
  // Chunk 300 splits the body into reads of 300, 300, 300 and 100.
  http_.answer({.status = 200, .body = content_, .chunk = 300});
  auto result = download();
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, final_path());
  EXPECT_EQ(read(final_path()), content_);
  EXPECT_FALSE(fs::exists(partial_path()));
  ASSERT_EQ(http_.requests().size(), 1u);
  EXPECT_EQ(http_.requests()[0].verb, "GET");
  EXPECT_EQ(http_.requests()[0].host, "localhost");
  EXPECT_EQ(http_.requests()[0].port, 443);
  EXPECT_TRUE(http_.requests()[0].secure);
  EXPECT_EQ(http_.requests()[0].path, "/files/pkg.package");
  EXPECT_FALSE(http_.requests()[0].range_offset.has_value());
  // The receive time-out is 120000 milliseconds.
  EXPECT_EQ(http_.requests()[0].timeouts.receive, 120000u);
  // Progress starts at 0, adds each read, and ends with 1000 reported twice.
  EXPECT_EQ(progress_, (std::vector<uint64_t>{0, 300, 600, 900, 1000, 1000}));
}

// The expected digest is lower-cased, so the match must not depend on case. A matching final file
// is returned with a single progress report of its size and no request.
TEST_F(DownloaderTest, VerifiedFinalFileIsReusedWithoutNetwork) {
  write(final_path(), content_);
  item_.sha256 = lower(item_.sha256);
  auto result = download();
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_TRUE(http_.requests().empty());
  EXPECT_EQ(progress_, std::vector<uint64_t>{1000});
}

TEST_F(DownloaderTest, FinalFileWithWrongDigestIsReplacedAfterVerifiedDownload) {
  std::string stale = content_;
  // A single flipped bit gives the right size but the wrong digest, so the old file is fetched
  // again and overwritten.
  stale[10] ^= 1;
  write(final_path(), stale);
  http_.answer({.status = 200, .body = content_, .chunk = 1000});
  ASSERT_TRUE(download().has_value());
  EXPECT_EQ(read(final_path()), content_);
  EXPECT_EQ(http_.requests().size(), 1u);
}

// A side file of the expected size and digest is renamed to the final name without touching the
// network.
TEST_F(DownloaderTest, CompleteSideFileWithRightDigestIsMovedWithoutNetwork) {
  write(partial_path(), content_);
  auto result = download();
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_TRUE(http_.requests().empty());
  EXPECT_EQ(read(final_path()), content_);
  EXPECT_FALSE(fs::exists(partial_path()));
  EXPECT_EQ(progress_, std::vector<uint64_t>{1000});
}

TEST_F(DownloaderTest, CompleteSideFileWithWrongDigestIsDeletedAndFetchedFromZero) {
  // The side file is longer than expected, so it cannot be a prefix to resume from: it is
  // discarded and the request carries no range.
  std::string wrong = content_ + "trailing bytes of another package";
  write(partial_path(), wrong);
  http_.answer({.status = 200, .body = content_, .chunk = 1000});
  ASSERT_TRUE(download().has_value());
  ASSERT_EQ(http_.requests().size(), 1u);
  EXPECT_FALSE(http_.requests()[0].range_offset.has_value());
  EXPECT_EQ(read(final_path()), content_);
}

// Resuming from 400 with reads of 250 gives progress 400, 650, 900, 1000 and then 1000 again; the
// request asks from byte 400.
TEST_F(DownloaderTest, PartialFileResumesWithRangeAnd206Appends) {
  write(partial_path(), content_.substr(0, 400));
  http_.answer({.status = 206, .body = content_.substr(400), .chunk = 250});
  auto result = download();
  ASSERT_TRUE(result.has_value()) << result.error();
  ASSERT_EQ(http_.requests().size(), 1u);
  EXPECT_EQ(http_.requests()[0].range_offset, 400u);
  EXPECT_EQ(read(final_path()), content_);
  EXPECT_EQ(progress_, (std::vector<uint64_t>{400, 650, 900, 1000, 1000}));
}

// The server answers a range request with 200 and the whole file, so the 400 kept bytes are
// dropped and progress starts again at 0.
TEST_F(DownloaderTest, ServerIgnoringRangeRestartsTheFileFromZero) {
  write(partial_path(), content_.substr(0, 400));
  http_.answer({.status = 200, .body = content_, .chunk = 1000});
  ASSERT_TRUE(download().has_value());
  EXPECT_EQ(http_.requests()[0].range_offset, 400u);
  EXPECT_EQ(read(final_path()), content_);
  EXPECT_EQ(progress_.front(), 0u);
}

// A 206 to a request that had no range is taken as the file from byte 0.
TEST_F(DownloaderTest, Status206WithoutRangeRequestCreatesTheFile) {
  http_.answer({.status = 206, .body = content_, .chunk = 1000});
  ASSERT_TRUE(download().has_value());
  EXPECT_EQ(read(final_path()), content_);
}

struct StatusCase {
  uint32_t status;
  const char* message;
  // For example, 500 appears in four requests: the first attempt plus three resumes.
  size_t requests;  // a 5xx is asked again after each pause
};

class DownloaderStatusTest : public DownloaderTest,
                             public testing::WithParamInterface<StatusCase> {};

// Four identical answers are queued. A 500 uses all four; 404, 416 and 204 stop after one. The
// side file keeps its 400 bytes, and every request asks from 400.
TEST_P(DownloaderStatusTest, OtherStatusesFailAndLeaveThePartialFile) {
  write(partial_path(), content_.substr(0, 400));
  for (int i = 0; i < 4; ++i) {
    http_.answer({.status = GetParam().status, .body = "error page"});
  }
  auto result = download();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), GetParam().message);
  EXPECT_EQ(read(partial_path()), content_.substr(0, 400));
  EXPECT_FALSE(fs::exists(final_path()));
  ASSERT_EQ(http_.requests().size(), GetParam().requests);
  for (const HttpRequest& request : http_.requests()) {
    EXPECT_EQ(request.range_offset, 400u);
  }
}

INSTANTIATE_TEST_SUITE_P(Table,
                         DownloaderStatusTest,
                         testing::Values(StatusCase{404, "下载服务器返回 HTTP 404。", 1},
                                         StatusCase{416, "下载服务器返回 HTTP 416。", 1},
                                         StatusCase{204, "下载服务器返回 HTTP 204。", 1},
                                         StatusCase{500, "下载服务器返回 HTTP 500。", 4}));

TEST_F(DownloaderTest, ShortBodyFailsThenNextAttemptResumes) {
  // Only 999 of the 1000 bytes arrive. The three automatic resumes from 999 get empty 206 bodies,
  // so the error reports 999 after four requests.
  http_.answer({.status = 200, .body = content_.substr(0, 999), .chunk = 500});
  // The automatic resumes get nothing more.
  for (int i = 0; i < 3; ++i) {
    http_.answer({.status = 206, .body = ""});
  }
  auto first = download();
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error(), "pkg.package 下载不完整：应为 1000 字节，实际 999 字节。");
  EXPECT_EQ(read(partial_path()).size(), 999u);
  ASSERT_EQ(http_.requests().size(), 4u);
  EXPECT_EQ(http_.requests().back().range_offset, 999u);

  // A second call to download resumes at 999 again and completes the file.
  http_.answer({.status = 206, .body = content_.substr(999), .chunk = 500});
  auto second = download();
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(http_.requests().back().range_offset, 999u);
  EXPECT_EQ(read(final_path()), content_);
}

// The body has the right size but the wrong digest. The side file is kept after the first call,
// yet the next call does not resume it: it asks without a range and starts over.
TEST_F(DownloaderTest, FlippedByteFailsThenNextAttemptDeletesAndStartsOver) {
  std::string flipped = content_;
  flipped[500] ^= 0x40;
  http_.answer({.status = 200, .body = flipped, .chunk = 1000});
  auto first = download();
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error(), "pkg.package 校验失败，已停止继续处理。");
  EXPECT_EQ(read(partial_path()), flipped);
  EXPECT_FALSE(fs::exists(final_path()));

  http_.answer({.status = 200, .body = content_, .chunk = 1000});
  ASSERT_TRUE(download().has_value());
  EXPECT_FALSE(http_.requests().back().range_offset.has_value());
  EXPECT_EQ(read(final_path()), content_);
}

TEST_F(DownloaderTest, LongerBodyReportsTheActualSize) {
  // The 1003 bytes arrive in one read. The error counts every byte of that read, while progress
  // stops at the expected 1000.
  http_.answer({.status = 200, .body = content_ + "xyz", .chunk = 1003});
  auto result = download();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "pkg.package 下载不完整：应为 1000 字节，实际 1003 字节。");
  // Progress never reports more than the expected size.
  EXPECT_EQ(progress_.back(), 1000u);
}

// A server that sends more than announced is cut off at the expected size:
// the side file never grows past it, the rest of the body is not read, and
// the cut file stays only when it is the right file.
struct OversizedCase {
  std::string name;
  std::string resumed;  // side file present before the attempt
  uint32_t status;
  std::string body;  // "{content}" stands for the fixture's content from the resume point
  size_t chunk;
  std::string message;
  bool partial_kept;
};

class DownloaderOversizedTest : public DownloaderTest,
                                public testing::WithParamInterface<OversizedCase> {};

TEST_P(DownloaderOversizedTest, SideFileNeverGrowsPastTheExpectedSize) {
  const OversizedCase& c = GetParam();
  if (!c.resumed.empty()) {
    // The marker "{prefix}" stands for the first 400 bytes of the fixture's content; any other
    // value is written as the side file's text.
    write(partial_path(), c.resumed == "{prefix}" ? content_.substr(0, 400) : c.resumed);
  }
  const size_t resumed = fs::exists(partial_path()) ? fs::file_size(partial_path()) : 0;
  std::string body = c.body;
  if (const size_t at = body.find("{content}"); at != std::string::npos) {
    // 9 is the length of "{content}". A 206 body continues from the resumed size, and a 200 body
    // starts at byte 0.
    body.replace(at, 9, content_.substr(c.status == 206 ? resumed : 0));
  }
  uintmax_t largest = 0;
  // The side file's size is sampled before each read, so largest holds the biggest size the file
  // reached during the transfer.
  http_.answer({.status = c.status, .body = body, .chunk = c.chunk, .before_read = [&] {
                  if (fs::exists(partial_path())) {
                    largest = std::max(largest, fs::file_size(partial_path()));
                  }
                }});

  auto result = download();

  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), c.message);
  EXPECT_LE(largest, 1000u);
  // A sent count below the body size shows the downloader stopped reading once it had more than it
  // expected.
  EXPECT_LT(http_.bytes_sent(), body.size()) << "the body was read to its end";
  EXPECT_FALSE(fs::exists(final_path()));
  if (c.partial_kept) {
    EXPECT_EQ(read(partial_path()), content_);
  } else {
    EXPECT_FALSE(fs::exists(partial_path()));
  }
}

// Traces: EightTimesTheSizeOfJunk reads 300 at a time, reaching 300, 600, 900, 1200; at 1200 it
// stops, keeps at most 1000, finds the wrong digest and deletes the file.
// ResumedPrefixOfAnotherFile starts from a 26-byte side file and adds 700 twice, reaching 1426.
// ResumedThenTooLong goes 400, 650, 900, 1150, and its first 1000 bytes are right, so the file
// stays.
INSTANTIATE_TEST_SUITE_P(
    Table,
    DownloaderOversizedTest,
    testing::Values(
        OversizedCase{"RightFileThenJunkInOneRead", "", 200, "{content}" + std::string(3000, 'x'),
                      1003, "pkg.package 下载不完整：应为 1000 字节，实际 1003 字节。", true},
        OversizedCase{"RightFileThenJunkInLaterReads", "", 200,
                      "{content}" + std::string(7000, 'x'), 1000,
                      "pkg.package 下载不完整：应为 1000 字节，实际 2000 字节。", true},
        OversizedCase{"EightTimesTheSizeOfJunk", "", 200, std::string(8000, 'j'), 300,
                      "pkg.package 下载不完整：应为 1000 字节，实际 1200 字节。", false},
        OversizedCase{"ResumedThenTooLong", "{prefix}", 206, "{content}" + std::string(500, 'x'),
                      250, "pkg.package 下载不完整：应为 1000 字节，实际 1150 字节。", true},
        OversizedCase{"ResumedPrefixOfAnotherFile", "another file's first bytes", 206,
                      std::string(2000, 'y'), 700,
                      "pkg.package 下载不完整：应为 1000 字节，实际 1426 字节。", false}),
    [](const testing::TestParamInfo<OversizedCase>& info) { return info.param.name; });

// A server that keeps the connection but sends next to nothing never trips
// the receive time-out; the transfer must still end, keeping what arrived.
struct TrickleCase {
  std::string name;
  size_t chunk;
  // The fake clock moves by this many seconds before each read; 0 means the clock never moves.
  int seconds_per_read;
  bool completes;
};

class DownloaderTrickleTest : public DownloaderTest,
                              public testing::WithParamInterface<TrickleCase> {};

// A transfer ends when fewer than 64 KiB arrive within a 120-second window. At 8192 bytes every 15
// seconds, a window holds 8 reads, exactly 65536 bytes, so the transfer completes. At 8191 bytes
// it falls 8 bytes short and is cut.
TEST_P(DownloaderTrickleTest, FewerThan64KiBIn120SecondsEndsTheTransfer) {
  const TrickleCase& c = GetParam();
  // Large enough that four trickling transfers do not bring it all.
  use_content(400 * 1024);
  serve_content(
      {.chunk = c.chunk, .before_read = clock_step(std::chrono::seconds(c.seconds_per_read))});

  auto result = download();

  if (c.completes) {
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(read(final_path()), content_);
    EXPECT_EQ(http_.requests().size(), 1u);
    return;
  }
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "下载数据失败，错误码 12002。");
  // Each ended transfer is resumed; what arrived stays for the next
  // attempt: the reads of one window per transfer.
  ASSERT_EQ(http_.requests().size(), 4u);
  // For example, OneBytePerSecond fits 120 one-byte reads into a window, so the second request
  // resumes at 120 and four transfers leave 480 bytes.
  const size_t reads_in_window = 120 / c.seconds_per_read;
  EXPECT_EQ(http_.requests()[1].range_offset, reads_in_window * c.chunk);
  // The side file must hold exactly what the four windows brought, with nothing lost between
  // resumes.
  EXPECT_EQ(read(partial_path()), content_.substr(0, 4 * reads_in_window * c.chunk));
}

INSTANTIATE_TEST_SUITE_P(Table,
                         DownloaderTrickleTest,
                         testing::Values(TrickleCase{"OneBytePerSecond", 1, 1, false},
                                         TrickleCase{"Exactly64KiBPerWindow", 8192, 15, true},
                                         TrickleCase{"EightBytesShortPerWindow", 8191, 15, false},
                                         TrickleCase{"FastServer", 65536, 0, true},
                                         TrickleCase{"SlowButSteady", 4096, 5, true}),
                         [](const testing::TestParamInfo<TrickleCase>& info) {
                           return info.param.name;
                         });

TEST_F(DownloaderTest, TrickleAfterAGoodStartStillEndsTheTransfer) {
  // The reads counter keeps the clock still for the first 65536 one-byte reads, then moves it one
  // second per read. The fast window passes, and each later window brings only 120 bytes.
  use_content(200 * 1024);
  // A fast first window, then one byte a second, also after each resume.
  int reads = 0;
  serve_content(
      {.chunk = 1, .before_read = [&] { now_ += std::chrono::seconds(++reads > 65536 ? 1 : 0); }});
  auto result = download();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "下载数据失败，错误码 12002。");
  EXPECT_EQ(http_.requests().size(), 4u);
  // 65536 bytes from the fast start, plus 120 bytes from the slow window of each of the four
  // transfers.
  EXPECT_EQ(fs::file_size(partial_path()), 65536u + 4 * 120u);
}

// Read by foreign_owned, so each test sets it to the one path that should appear owned by another
// account.
std::string g_foreign_path;
// Only the chosen path reports a different owner SID with a protected DACL; every other path gets
// nullopt.
std::optional<ObjectSecurity> foreign_owned(const std::string& path) {
  if (path != g_foreign_path) {
    return std::nullopt;
  }
  return ObjectSecurity{.owner_sid = "S-1-5-21-7-7-7-1001", .protected_dacl = true};
}

// Files another account owns were put in the download folder before it was
// protected: they are never resumed, reused or appended to.
TEST_F(DownloaderTest, ForeignSideFileIsDeletedAndTheDownloadStartsOver) {
  // The 400-byte side file belongs to another account, so it is deleted rather than resumed, and
  // the request carries no range.
  write(partial_path(), content_.substr(0, 400));
  g_foreign_path = partial_path();
  const ScopedObjectSecurityProbe probe(foreign_owned);
  http_.answer({.status = 200, .body = content_, .chunk = 1000});

  auto result = download();

  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_FALSE(http_.requests().back().range_offset.has_value());
  EXPECT_EQ(read(final_path()), content_);
}

TEST_F(DownloaderTest, ForeignCompleteSideFileIsNotMovedToTheFinalName) {
  // The side file has the full right content, so only its owner stops it from being renamed; a
  // request is still made.
  write(partial_path(), content_);
  g_foreign_path = partial_path();
  const ScopedObjectSecurityProbe probe(foreign_owned);
  http_.answer({.status = 200, .body = content_, .chunk = 1000});
  ASSERT_TRUE(download().has_value());
  EXPECT_EQ(http_.requests().size(), 1u) << "the planted side file was used";
}

TEST_F(DownloaderTest, ForeignFinalFileIsNotReusedButReplacedAfterADownload) {
  // The final file is correct but foreign-owned, so it is downloaded again and replaced.
  write(final_path(), content_);
  g_foreign_path = final_path();
  const ScopedObjectSecurityProbe probe(foreign_owned);
  http_.answer({.status = 200, .body = content_, .chunk = 1000});
  ASSERT_TRUE(download().has_value());
  EXPECT_EQ(http_.requests().size(), 1u) << "the planted final file was reused";
  EXPECT_EQ(read(final_path()), content_);
}

#ifndef _WIN32
// A symlink under the side-file name points at victim.txt. It must be removed, not written
// through: the victim keeps its text and the download starts from zero.
TEST_F(DownloaderTest, LinkUnderTheSideFileNameIsRemovedNotWrittenThrough) {
  const std::string victim = path("victim.txt");
  write(victim, "keep me");
  fs::create_symlink(victim, partial_path());
  http_.answer({.status = 200, .body = content_, .chunk = 1000});
  ASSERT_TRUE(download().has_value());
  EXPECT_FALSE(http_.requests().back().range_offset.has_value());
  EXPECT_EQ(read(victim), "keep me");
  EXPECT_EQ(read(final_path()), content_);
}
#endif

#ifdef _WIN32
// The digest is taken from the bytes as they are written, so from its
// opening to its rename nobody else may change the side file.
TEST_F(DownloaderTest, SideFileIsHeldAgainstWritersAndDeletersUntilItsRename) {
  // Between the first and last progress reports, while the side file exists, the test tries to
  // open it for appending and to delete it; each try must fail on both counts.
  http_.answer({.status = 200, .body = content_, .chunk = 300});
  int attempts = 0;
  int refused = 0;
  auto result = download_file(
      item_, dir_.string(),
      [&](uint64_t present) {
        if (present == 0 || present == item_.bytes || !fs::exists(partial_path())) {
          return;
        }
        ++attempts;
        const bool write_refused = !File::open_append(partial_path()).has_value();
        const bool delete_refused = !remove_file(partial_path()).has_value();
        refused += write_refused && delete_refused ? 1 : 0;
      },
      http_.opener(), [this] { return now_; });
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_GT(attempts, 0);
  EXPECT_EQ(refused, attempts);
  EXPECT_EQ(read(final_path()), content_);
}
#endif

TEST_F(DownloaderTest, TransportFailureIsPassedOnUnchanged) {
  // The open error text is returned unchanged, and the 10-byte side file stays as it was.
  write(partial_path(), content_.substr(0, 10));
  http_.answer({.open_error = "发送下载请求失败，错误码 12029。"});
  auto result = download();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "发送下载请求失败，错误码 12029。");
  EXPECT_EQ(read(partial_path()), content_.substr(0, 10));
  // The first request of a download that cannot connect is not repeated.
  EXPECT_EQ(http_.requests().size(), 1u);
  // A first request that cannot connect is not retried, so there is one request and no pause.
  EXPECT_TRUE(pauses_.empty());
}

TEST_F(DownloaderTest, ReadFailureKeepsWhatArrivedForTheNextAttempt) {
  // Reads of 100 fail after 300 bytes; each of the three resumes from 300 fails before its first
  // byte, so the side file stays at 300.
  http_.answer({.status = 200, .body = content_, .chunk = 100, .read_error_after = 300});
  // Each resume is reset before its first byte.
  for (int i = 0; i < 3; ++i) {
    http_.answer({.status = 206, .body = content_.substr(300), .read_error_after = 0});
  }
  auto result = download();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "下载数据失败，错误码 12030。");
  EXPECT_EQ(read(partial_path()), content_.substr(0, 300));
  ASSERT_EQ(http_.requests().size(), 4u);
  EXPECT_EQ(http_.requests().back().range_offset, 300u);
}

TEST_F(DownloaderTest, UnreplaceableFinalFileKeepsThePartial) {
  // A directory under the final name cannot be deleted as a file.
  fs::create_directories(final_path());
  http_.answer({.status = 200, .body = content_, .chunk = 1000});
  auto result = download();
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("替换旧下载文件失败：")) << result.error();
  EXPECT_EQ(read(partial_path()), content_);
}

TEST_F(DownloaderTest, InvalidUrlFailsBeforeAnyRequest) {
  // The ftp scheme is rejected before any request is made.
  item_.url = "ftp://localhost/pkg.package";
  auto result = download();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "下载地址必须是 HTTP 或 HTTPS。");
  EXPECT_TRUE(http_.requests().empty());
}

TEST_F(DownloaderTest, FileNamesThatLeaveTheDirectoryAreRefused) {
  // Each name either climbs out with "..", contains a separator of either kind, carries a drive
  // prefix, or is a dot name. All of them are refused, the message names the file, and no request
  // is sent.
  for (const char* name : {"../evil.exe", "..\\evil.exe", "a/b", "C:evil", "..", "."}) {
    item_.file_name = name;
    auto result = download();
    ASSERT_FALSE(result.has_value()) << name;
    EXPECT_EQ(result.error(), std::string("下载文件名无效：") + name);
  }
  EXPECT_TRUE(http_.requests().empty());
}

// How a scripted source answers one request, relative to the request's
// range offset.
enum class Serve {
  kRest,          // the rest of the file
  kDrop,          // the rest, reset after 200 bytes
  kCloseEarly,    // 200 bytes of the rest, then a clean end
  kResetAtOnce,   // reset before the first byte
  kEmpty,         // a clean end before the first byte
  kNotFound,      // 404
  kUnavailable,   // 503
  kNoConnection,  // the request fails before any response
  kTooLong,       // the whole file and three more bytes
  kOtherBytes,    // a file of the right size with one byte changed
};

// The same text the scripted source gives when it cannot connect, so tests can check that the
// reported error is passed on as is.
constexpr char kNoConnection[] = "发送下载请求失败，错误码 12029。";

// One request as the source saw it.
struct SeenRequest {
  std::string host;
  std::optional<uint64_t> range;
  // For example, {kOne, 200, 200} means the first mirror was asked from byte 200 while the side
  // file held 200 bytes.
  std::optional<uintmax_t> side_file;  // its size when the request came, if present
  // Defaulted equality lets a whole list of seen requests be compared in one expectation.
  bool operator==(const SeenRequest&) const = default;
};

class DownloaderSourcesTest : public DownloaderTest {
 protected:
  // Each host answers its requests by its script, in order.
  void script(const std::string& host, std::vector<Serve> answers) {
    // Each host's queue of answers is stored by name, so one handler can serve several hosts.
    scripts_[host] = std::move(answers);
    http_.serve([this](const HttpRequest& request) {
      // The side file's size is taken when the request arrives, before answering, so tests see
      // what was on disk when each source was asked.
      std::optional<uintmax_t> side;
      if (fs::exists(partial_path())) {
        side = fs::file_size(partial_path());
      }
      seen_.push_back({request.host, request.range_offset, side});
      std::vector<Serve>& answers = scripts_[request.host];
      // A host asked more often than scripted fails the test and gets an open error, so the
      // download still ends.
      if (answers.empty()) {
        ADD_FAILURE() << "unscripted request to " << request.host;
        return FakeAnswer{.open_error = "unscripted"};
      }
      // Answers are consumed from the front, so the script order is the order of requests to that
      // host.
      const Serve serve = answers.front();
      answers.erase(answers.begin());
      return answer(serve, request);
    });
  }

  FakeAnswer answer(Serve serve, const HttpRequest& request) {
    // Like serve_content, the status and the rest of the body follow the request's range offset.
    const size_t offset = static_cast<size_t>(request.range_offset.value_or(0));
    const uint32_t status = offset > 0 ? 206 : 200;
    const std::string rest = content_.substr(std::min(offset, content_.size()));
    std::string other = content_;
    // One bit flipped at byte 700 keeps the size right while the digest differs.
    other[700] ^= 0x20;
    switch (serve) {
      case Serve::kRest:
        return {.status = status, .body = rest, .chunk = 100};
      case Serve::kDrop:
        return {.status = status, .body = rest, .chunk = 100, .read_error_after = 200};
      case Serve::kCloseEarly:
        return {.status = status, .body = rest.substr(0, 200), .chunk = 100};
      case Serve::kResetAtOnce:
        return {.status = status, .body = rest, .read_error_after = 0};
      case Serve::kEmpty:
        return {.status = status, .body = ""};
      case Serve::kNotFound:
        return {.status = 404, .body = "not here"};
      case Serve::kUnavailable:
        return {.status = 503, .body = "busy"};
      case Serve::kNoConnection:
        return {.open_error = kNoConnection};
      case Serve::kTooLong:
        // Always the whole file from byte 0 with three extra bytes, in one read, so the cut at
        // 1000 leaves the right file.
        return {.status = 200, .body = content_ + "xyz", .chunk = 1003};
      case Serve::kOtherBytes:
        return {.status = 200, .body = other, .chunk = 1000};
    }
    return {};
  }

  // Every pause lies within its base and a quarter more.
  void expect_pauses(const std::vector<int>& seconds) {
    ASSERT_EQ(pauses_.size(), seconds.size());
    for (size_t i = 0; i < seconds.size(); ++i) {
      const std::chrono::milliseconds base = std::chrono::seconds(seconds[i]);
      EXPECT_GE(pauses_[i], base) << "pause " << i;
      EXPECT_LE(pauses_[i], base + base / 4) << "pause " << i;
    }
  }

  std::map<std::string, std::vector<Serve>> scripts_;
  std::vector<SeenRequest> seen_;
};

// One source: which failures are resumed after a pause, from where, and
// which failure is reported.
struct ResumeCase {
  std::string name;
  std::vector<Serve> answers;
  std::string message;  // empty: the download succeeds
  std::vector<std::optional<uint64_t>> ranges;
  std::vector<int> pauses;  // seconds before jitter
};

class DownloaderResumeTest : public DownloaderSourcesTest,
                             public testing::WithParamInterface<ResumeCase> {};

TEST_P(DownloaderResumeTest, DroppedTransfersAreResumedAfterAPause) {
  const ResumeCase& c = GetParam();
  // Only the primary host is scripted; the item has no mirrors here.
  script("localhost", c.answers);

  auto result = download();

  // An empty message means the case expects success.
  if (c.message.empty()) {
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(read(final_path()), content_);
    EXPECT_EQ(progress_.back(), 1000u);
  } else {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.message);
    EXPECT_FALSE(fs::exists(final_path()));
  }
  std::vector<std::optional<uint64_t>> ranges;
  for (const SeenRequest& request : seen_) {
    ranges.push_back(request.range);
  }
  EXPECT_EQ(ranges, c.ranges);
  expect_pauses(c.pauses);
  // Progress goes on through the resumes: each starts where the last ended.
  EXPECT_TRUE(std::is_sorted(progress_.begin(), progress_.end()));
  for (const std::optional<uint64_t>& range : c.ranges) {
    if (range) {
      EXPECT_NE(std::find(progress_.begin(), progress_.end(), *range), progress_.end()) << *range;
    }
  }
}

using std::nullopt;

// Traces: DroppedTwiceThenServed asks from nothing, then 200, then 400, with pauses of about 2 and
// 4 seconds. Four drops give three pauses, 2, 4 and 8, and the last error. ClosedEarlyFourTimes
// brings 4 × 200 = 800 bytes. A 503 keeps nothing, so its retries carry no range. Failing to
// connect after a drop is retried from 200, unlike a first request that cannot connect. A 404 ends
// at once.
INSTANTIATE_TEST_SUITE_P(
    Table,
    DownloaderResumeTest,
    testing::Values(
        ResumeCase{"DroppedTwiceThenServed",
                   {Serve::kDrop, Serve::kDrop, Serve::kRest},
                   "",
                   {nullopt, 200, 400},
                   {2, 4}},
        ResumeCase{"ClosedEarlyTwiceThenServed",
                   {Serve::kCloseEarly, Serve::kCloseEarly, Serve::kRest},
                   "",
                   {nullopt, 200, 400},
                   {2, 4}},
        ResumeCase{"DroppedFourTimes",
                   {Serve::kDrop, Serve::kDrop, Serve::kDrop, Serve::kDrop},
                   "下载数据失败，错误码 12030。",
                   {nullopt, 200, 400, 600},
                   {2, 4, 8}},
        ResumeCase{"ClosedEarlyFourTimes",
                   {Serve::kCloseEarly, Serve::kCloseEarly, Serve::kCloseEarly, Serve::kCloseEarly},
                   "pkg.package 下载不完整：应为 1000 字节，实际 800 字节。",
                   {nullopt, 200, 400, 600},
                   {2, 4, 8}},
        ResumeCase{"NotFound", {Serve::kNotFound}, "下载服务器返回 HTTP 404。", {nullopt}, {}},
        ResumeCase{"UnavailableThenServed",
                   {Serve::kUnavailable, Serve::kRest},
                   "",
                   {nullopt, nullopt},
                   {2}},
        ResumeCase{
            "UnavailableThroughout",
            {Serve::kUnavailable, Serve::kUnavailable, Serve::kUnavailable, Serve::kUnavailable},
            "下载服务器返回 HTTP 503。",
            {nullopt, nullopt, nullopt, nullopt},
            {2, 4, 8}},
        ResumeCase{"TooLong",
                   {Serve::kTooLong},
                   "pkg.package 下载不完整：应为 1000 字节，实际 1003 字节。",
                   {nullopt},
                   {}},
        ResumeCase{"OtherBytes",
                   {Serve::kOtherBytes},
                   "pkg.package 校验失败，已停止继续处理。",
                   {nullopt},
                   {}},
        ResumeCase{"NoConnectionAtFirst", {Serve::kNoConnection}, kNoConnection, {nullopt}, {}},
        ResumeCase{"ResetBeforeTheFirstByte",
                   {Serve::kResetAtOnce},
                   "下载数据失败，错误码 12030。",
                   {nullopt},
                   {}},
        ResumeCase{"EmptyBody",
                   {Serve::kEmpty},
                   "pkg.package 下载不完整：应为 1000 字节，实际 0 字节。",
                   {nullopt},
                   {}},
        ResumeCase{"DroppedThenNoConnection",
                   {Serve::kDrop, Serve::kNoConnection, Serve::kNoConnection, Serve::kNoConnection},
                   kNoConnection,
                   {nullopt, 200, 200, 200},
                   {2, 4, 8}},
        ResumeCase{"DroppedThenNoConnectionThenServed",
                   {Serve::kDrop, Serve::kNoConnection, Serve::kRest},
                   "",
                   {nullopt, 200, 200},
                   {2, 4}},
        ResumeCase{"DroppedThenResetBeforeTheFirstByte",
                   {Serve::kDrop, Serve::kResetAtOnce, Serve::kRest},
                   "",
                   {nullopt, 200, 200},
                   {2, 4}},
        ResumeCase{"DroppedThenNotFound",
                   {Serve::kDrop, Serve::kNotFound},
                   "下载服务器返回 HTTP 404。",
                   {nullopt, 200},
                   {2}}),
    [](const testing::TestParamInfo<ResumeCase>& info) { return info.param.name; });

// The attempt was not a fresh one: a side file was there when it began.
TEST_F(DownloaderTest, EmptyRestartOverASideFileIsResumed) {
  // Asking from 400 gets a 200 with no body, which restarts the file from zero with nothing
  // written. Because a side file was there when the attempt began, this is retried after one
  // pause, now without a range.
  write(partial_path(), content_.substr(0, 400));
  http_.answer({.status = 200, .body = ""});
  serve_content({.chunk = 500});
  auto result = download();
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(read(final_path()), content_);
  ASSERT_EQ(http_.requests().size(), 2u);
  EXPECT_EQ(http_.requests()[0].range_offset, 400u);
  EXPECT_FALSE(http_.requests()[1].range_offset.has_value());
  EXPECT_EQ(pauses_.size(), 1u);
}

TEST_F(DownloaderSourcesTest, PausesVaryBetweenDownloads) {
  // The jitter spreads clients out; twenty downloads that all paused for
  // exactly the same time would mean there is none.
  for (int i = 0; i < 20; ++i) {
    // The directory is cleared each round so no side or final file carries over, and every round
    // pauses once after a 503.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    script("localhost", {Serve::kUnavailable, Serve::kRest});
    ASSERT_TRUE(download().has_value());
  }
  ASSERT_EQ(pauses_.size(), 20u);
  // At least one of the twenty pauses must differ from the first.
  EXPECT_NE(std::count(pauses_.begin(), pauses_.end(), pauses_.front()), 20);
}

// Several sources of the same bytes: the primary URL, then the mirrors.
struct MirrorCase {
  // Each host's script runs in order; an empty script means that host must not be asked.
  std::string name;
  std::vector<Serve> primary;
  std::vector<Serve> first_mirror;
  std::vector<Serve> second_mirror;
  std::string message;  // empty: the download succeeds
  std::vector<SeenRequest> requests;
  // The total number of pauses across all sources.
  size_t pauses;
};

class DownloaderMirrorTest : public DownloaderSourcesTest,
                             public testing::WithParamInterface<MirrorCase> {};

TEST_P(DownloaderMirrorTest, NextSourceCarriesOn) {
  const MirrorCase& c = GetParam();
  // The primary URL's host is localhost; the second mirror uses plain HTTP on port 8080 with
  // another path.
  item_.mirrors = {"https://one.mirror.test/pkg.package",
                   "http://two.mirror.test:8080/a/pkg.package"};
  script("localhost", c.primary);
  script("one.mirror.test", c.first_mirror);
  script("two.mirror.test", c.second_mirror);

  auto result = download();

  if (c.message.empty()) {
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(read(final_path()), content_);
    EXPECT_FALSE(fs::exists(partial_path()));
  } else {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.message);
  }
  EXPECT_EQ(seen_, c.requests);
  EXPECT_EQ(pauses_.size(), c.pauses);
  // Every script must be used up, so a source that was skipped fails just like one that was asked
  // too often.
  for (const auto& [host, answers] : scripts_) {
    EXPECT_TRUE(answers.empty()) << host << " was not asked as often as scripted";
  }
}

const std::string kPrimary = "localhost";
const std::string kOne = "one.mirror.test";
const std::string kTwo = "two.mirror.test";

// Traces: the primary's four 503s pause three times before the first mirror is asked. In
// MirrorResumesThePrimarysSideFile, the 200 bytes kept from the primary are resumed at 200 by the
// mirror, and a 404 moves on without a pause. In EverySourceFails, the second mirror starts from
// the 400 bytes the first left, and the last source's error is reported.
INSTANTIATE_TEST_SUITE_P(
    Table,
    DownloaderMirrorTest,
    testing::Values(
        MirrorCase{
            "PrimaryUnavailableThenMirror",
            {Serve::kUnavailable, Serve::kUnavailable, Serve::kUnavailable, Serve::kUnavailable},
            {Serve::kRest},
            {},
            "",
            {{kPrimary, nullopt, nullopt},
             {kPrimary, nullopt, nullopt},
             {kPrimary, nullopt, nullopt},
             {kPrimary, nullopt, nullopt},
             {kOne, nullopt, nullopt}},
            3},
        MirrorCase{"PrimaryServesOtherBytesThenMirrorFromTheFirstByte",
                   {Serve::kOtherBytes},
                   {Serve::kRest},
                   {},
                   "",
                   // The wrong side file is gone before the mirror is asked.
                   {{kPrimary, nullopt, nullopt}, {kOne, nullopt, nullopt}},
                   0},
        MirrorCase{"MirrorResumesThePrimarysSideFile",
                   {Serve::kDrop, Serve::kNotFound},
                   {Serve::kRest},
                   {},
                   "",
                   {{kPrimary, nullopt, nullopt}, {kPrimary, 200, 200}, {kOne, 200, 200}},
                   1},
        MirrorCase{"PrimaryCannotConnectThenMirror",
                   {Serve::kNoConnection},
                   {Serve::kDrop, Serve::kRest},
                   {},
                   "",
                   {{kPrimary, nullopt, nullopt}, {kOne, nullopt, nullopt}, {kOne, 200, 200}},
                   1},
        MirrorCase{"PrimaryTooLongButTheCutFileIsRight",
                   {Serve::kTooLong},
                   {},
                   {},
                   "",
                   // The size and digest decide: the cut file is taken
                   // without asking the mirror.
                   {{kPrimary, nullopt, nullopt}},
                   0},
        MirrorCase{"EverySourceFails",
                   {Serve::kNotFound},
                   {Serve::kDrop, Serve::kDrop, Serve::kUnavailable, Serve::kUnavailable},
                   {Serve::kNoConnection},
                   kNoConnection,
                   {{kPrimary, nullopt, nullopt},
                    {kOne, nullopt, nullopt},
                    {kOne, 200, 200},
                    {kOne, 400, 400},
                    {kOne, 400, 400},
                    {kTwo, 400, 400}},
                   3},
        MirrorCase{
            "EverySourceServesOtherBytes",
            {Serve::kOtherBytes},
            {Serve::kOtherBytes},
            {Serve::kOtherBytes},
            "pkg.package 校验失败，已停止继续处理。",
            {{kPrimary, nullopt, nullopt}, {kOne, nullopt, nullopt}, {kTwo, nullopt, nullopt}},
            0}),
    [](const testing::TestParamInfo<MirrorCase>& info) { return info.param.name; });

TEST_F(DownloaderSourcesTest, UnusablePrimaryAddressFallsToTheMirror) {
  // The primary's scheme is unusable, so it is skipped without a request and the mirror serves the
  // file from the first byte.
  item_.url = "ftp://localhost/pkg.package";
  item_.mirrors = {"https://one.mirror.test/pkg.package"};
  script("one.mirror.test", {Serve::kRest});
  auto result = download();
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(seen_, (std::vector<SeenRequest>{{"one.mirror.test", nullopt, nullopt}}));
}

TEST_F(DownloaderSourcesTest, FailureOnThisComputerEndsWithoutTheMirrors) {
  // A directory under the final name cannot be replaced, whichever source
  // the bytes came from.
  fs::create_directories(final_path());
  item_.mirrors = {"https://one.mirror.test/pkg.package"};
  script("localhost", {Serve::kRest});
  auto result = download();
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("替换旧下载文件失败：")) << result.error();
  EXPECT_EQ(seen_.size(), 1u);
  EXPECT_EQ(read(partial_path()), content_);
}

struct PartialNameCase {
  std::string name;
  std::string partial;
};

class PartialFileNameTest : public testing::TestWithParam<PartialNameCase> {};

TEST_P(PartialFileNameTest, ReplacesTheLastExtension) {
  // Only the text after the last dot is replaced. A lone leading dot, as in .hidden, is not
  // treated as an extension, and a trailing dot is replaced.
  EXPECT_EQ(partial_file_name(GetParam().name), GetParam().partial);
}

INSTANTIATE_TEST_SUITE_P(Table,
                         PartialFileNameTest,
                         testing::Values(PartialNameCase{"VelmoQenWorkbench-Update-v1.2.3.package",
                                                         "VelmoQenWorkbench-Update-v1.2.3.partial"},
                                         PartialNameCase{"windows10.0-kb4490628-x64.msu",
                                                         "windows10.0-kb4490628-x64.partial"},
                                         PartialNameCase{"noextension", "noextension.partial"},
                                         PartialNameCase{".hidden", ".hidden.partial"},
                                         PartialNameCase{"a.b.c", "a.b.partial"},
                                         PartialNameCase{"a.", "a.partial"}));

TEST(DownloadDirectoryTest, FollowsProgramDataAndIsCreated) {
  const fs::path root =
      fs::temp_directory_path() / ("velmo-pd-" + std::to_string(std::random_device{}()));
  // The ProgramData override lasts only inside the lambda, yet the directory it produced must
  // still exist afterwards, under VelmoInstaller/downloads.
  Result<std::string> directory = [&] {
    test::ScopedEnv program_data("ProgramData", root.string());
    return download_directory();
  }();
  ASSERT_TRUE(directory.has_value()) << directory.error();
  EXPECT_EQ(*directory, (root / "VelmoInstaller" / "downloads").string());
  EXPECT_TRUE(fs::is_directory(*directory));
  fs::remove_all(root);
}

// What support reads after a download: every request with its first byte
// and answer, the pauses before resumes, the digest compared, and a
// failure with the system's error code.
class DownloaderLogTest : public DownloaderTest {
 protected:
  // Ends the log with finish and then reads its file, so the text holds every line the download
  // wrote.
  std::string logged(std::unique_ptr<RunLog> log) {
    log->finish("end");
    return test::read_file(log->path());
  }
  std::unique_ptr<RunLog> start_log() {
    // The folder is the fixture's own temporary directory, so the test reads only the lines of
    // this run.
    RunLogSetup setup;
    setup.folder = logs_.path();
    setup.mode = "window";
    return RunLog::start(setup);
  }

  test::TempDir logs_{"velmo-dl-log"};
};

TEST_F(DownloaderLogTest, RequestsRangesResumesAndTheDigestAreLogged) {
  std::unique_ptr<RunLog> log = start_log();
  // The first answer stops at 400 bytes, an incomplete body; the resume from 400 completes the
  // file.
  http_.answer({.status = 200, .body = content_.substr(0, 400), .chunk = 400});
  http_.answer({.status = 206, .body = content_.substr(400), .chunk = 600});
  ASSERT_TRUE(download().has_value());
  const std::string text = logged(std::move(log));
  const size_t first =
      text.find(" download 请求 https://localhost/files/pkg.package，从字节 0 起，HTTP 200\r\n");
  const size_t drop = text.find(" download ERROR pkg.package 下载不完整");
  const size_t pause = text.find("毫秒后从字节 400 续传\r\n");
  const size_t resumed =
      text.find(" download 请求 https://localhost/files/pkg.package，从字节 400 起，HTTP 206\r\n");
  const size_t digest = text.find(" download pkg.package 的 SHA-256 与策略相符：" + item_.sha256);
  // Every line must be present, and their positions must increase in this order: first request,
  // error, pause, resumed request, digest match. Lines end in CRLF.
  for (const size_t at : {first, drop, pause, resumed, digest}) {
    ASSERT_NE(at, std::string::npos) << text;
  }
  EXPECT_LT(first, drop);
  EXPECT_LT(drop, pause);
  EXPECT_LT(pause, resumed);
  EXPECT_LT(resumed, digest);
}

TEST_F(DownloaderLogTest, AFailureIsLoggedWithItsSystemErrorCode) {
  std::unique_ptr<RunLog> log = start_log();
  http_.answer({.status = 200, .body = content_, .chunk = 1000});
  // With the download directory removed before the call, a file operation fails; the error carries
  // the system code, and the log holds the same text after ERROR.
  fs::remove_all(dir_);
  const Result<std::string> result = download();
  ASSERT_FALSE(result.has_value());
  ASSERT_NE(result.error().find("(os error "), std::string::npos) << result.error();
  const std::string text = logged(std::move(log));
  EXPECT_NE(text.find(" download ERROR " + result.error()), std::string::npos) << text;
}

}  // namespace
}  // namespace velmo
