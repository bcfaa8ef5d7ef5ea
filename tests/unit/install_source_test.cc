/*
 * Tests how an installer's main program reaches an install source. extract_payload_to_cache copies
 * one payload range of a bundle into a cache file through a .part file. It reuses a matching
 * cache, proves the payload while copying it, and refuses directories or links at the paths it
 * writes. prepare_install_source checks a downloaded installer against a VerifiedRelease (size,
 * whole-file digest and bundle version) before it returns the cached program. On Windows it also
 * holds the installer so that no one can write to it during the read. CountingBundleSource shows
 * that filling a new cache reads the main program's bytes only once.
 */
#include "install/install_source.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "bundle/bundle_reader.h"
#include "bundle/payload_cache.h"
#include "bundle_builder.h"
#include "mutation_recorder.h"
#include "network/sha256_file.h"
#include "platform/file_system.h"
#include "temp_dir.h"
#include "test_env.h"

#ifdef _WIN32
#include "platform/win/reparse_tag_seam.h"
#else
#include <unistd.h>
#endif

namespace velmo {
namespace {

using test::Bytes;

// Copies the bytes into a string of the same length, one char per byte.
std::string as_text(const Bytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A payload in memory and the cache it is extracted to.
class PayloadCacheTest : public testing::Test {
 protected:
  // "prefix " is 7 bytes long, so the payload starts at offset 7 with "MZ" and runs to the end of
  // data_.
  PayloadCacheTest() {
    data_ = test::bytes_of("prefix MZ the main program's bytes, long enough to matter");
    // The digest starts empty and is filled in below from the same range.
    payload_ = {7, data_.size() - 7, ""};
    payload_.sha256 = test::sha256_hex(Bytes(data_.begin() + 7, data_.end()));
    cache_ = path_join(path_join(dir_.path(), "embedded-core"), "core.exe");
  }

  // Each call wraps the given bytes in a new MemoryBundleSource, so a test can pass altered
  // installer bytes.
  Status extract(const Bytes& data) {
    MemoryBundleSource source(data);
    return extract_payload_to_cache(source, payload_, kMainProgramLabel, cache_);
  }

  // The bytes the cache should hold: data_ from offset 7 on.
  std::string expected_content() const { return as_text(Bytes(data_.begin() + 7, data_.end())); }

  test::TempDir dir_{"velmo-cache"};
  Bytes data_;
  BundlePayload payload_;
  std::string cache_;
};

TEST_F(PayloadCacheTest, CopiesThePayloadAndLeavesNoPartFile) {
  ASSERT_TRUE(extract(data_));
  EXPECT_EQ(test::read_file(cache_), expected_content());
  EXPECT_FALSE(path_exists(cache_part_path(cache_)));
}

// Byte 10 lies inside the payload, which starts at 7. A fresh copy would therefore fail its
// digest, so the second call can only succeed by reusing the cache.
TEST_F(PayloadCacheTest, MatchingCacheIsReusedWithoutReadingTheInstaller) {
  ASSERT_TRUE(extract(data_));
  // The installer now holds other bytes: only a reuse can still succeed.
  Bytes changed = data_;
  changed[10] ^= std::byte{1};
  ASSERT_TRUE(extract(changed));
  EXPECT_EQ(test::read_file(cache_), expected_content());
}

// A stale cache and a half-written .part are both present before the extraction.
TEST_F(PayloadCacheTest, StaleCacheAndLeftoverPartFileAreReplaced) {
  ASSERT_TRUE(create_directories(path_join(dir_.path(), "embedded-core")));
  test::write_file(cache_, "MZ an older program");
  test::write_file(cache_part_path(cache_), "half of something");
  ASSERT_TRUE(extract(data_));
  EXPECT_EQ(test::read_file(cache_), expected_content());
  EXPECT_FALSE(path_exists(cache_part_path(cache_)));
}

// 'M' at offset 7 becomes 'X', and the digest is recomputed to match. The copy then passes its
// digest but fails the post-write check, and neither the cache nor the .part file is left.
TEST_F(PayloadCacheTest, PayloadWithoutMzIsRefusedAndNothingIsLeft) {
  data_[7] = std::byte{'X'};
  payload_.sha256 = test::sha256_hex(Bytes(data_.begin() + 7, data_.end()));
  EXPECT_EQ(extract(data_).error(), "写入后的受保护主程序校验失败。");
  EXPECT_FALSE(path_exists(cache_));
  EXPECT_FALSE(path_exists(cache_part_path(cache_)));
}

// With no separate pass before it, the copy is the payload's proof: a
// wrong digest is the installer's fault, and the old cache stays as it was.
TEST_F(PayloadCacheTest, PayloadWithTheWrongDigestIsRefusedAndTheOldCacheKept) {
  ASSERT_TRUE(create_directories(path_join(dir_.path(), "embedded-core")));
  test::write_file(cache_, "MZ an older program");
  // The first hex character alternates between '0' and '1', so it always differs from the true
  // digest.
  payload_.sha256[0] = payload_.sha256[0] == '0' ? '1' : '0';
  // The message blames the installer's payload, and the old cache content survives.
  EXPECT_EQ(extract(data_).error(), "安装包中的受保护主程序校验失败。");
  EXPECT_EQ(test::read_file(cache_), "MZ an older program");
  EXPECT_FALSE(path_exists(cache_part_path(cache_)));
}

TEST_F(PayloadCacheTest, TellsWhetherTheCacheWasCopiedOrReused) {
  MemoryBundleSource source(data_);
  // The value starts as kReused, so the first call must set kCopied for the check to pass.
  CacheFill fill = CacheFill::kReused;
  ASSERT_TRUE(extract_payload_to_cache(source, payload_, kMainProgramLabel, cache_, &fill));
  EXPECT_EQ(fill, CacheFill::kCopied);
  ASSERT_TRUE(extract_payload_to_cache(source, payload_, kMainProgramLabel, cache_, &fill));
  EXPECT_EQ(fill, CacheFill::kReused);
}

TEST_F(PayloadCacheTest, InstallerEndingEarlyFailsAndRemovesThePartFile) {
  // Dropping 5 bytes makes the payload range run past the end of the data, so the read fails.
  const Bytes cut(data_.begin(), data_.end() - 5);
  const Status extracted = extract(cut);
  ASSERT_FALSE(extracted.has_value());
  // Only the prefix is compared, because the rest of the message depends on the error.
  EXPECT_TRUE(extracted.error().starts_with("读取受保护主程序失败：")) << extracted.error();
  EXPECT_FALSE(path_exists(cache_part_path(cache_)));
}

// A directory where the cache file should be is refused with the not-a-regular-file message.
TEST_F(PayloadCacheTest, DirectoryAtTheCachePathIsRefused) {
  ASSERT_TRUE(create_directories(cache_));
  EXPECT_EQ(extract(data_).error(), "受保护主程序不是普通文件，已停止更新。");
}

// A directory at the .part path gets its own message.
TEST_F(PayloadCacheTest, DirectoryAtThePartPathIsRefused) {
  ASSERT_TRUE(create_directories(cache_part_path(cache_)));
  EXPECT_EQ(extract(data_).error(), "未完成的受保护主程序缓存不是普通文件，已停止更新。");
}

// A file where the cache directory should be makes the directory creation fail.
TEST_F(PayloadCacheTest, FileInPlaceOfTheCacheDirectoryFails) {
  test::write_file(path_join(dir_.path(), "embedded-core"), "not a folder");
  const Status extracted = extract(data_);
  ASSERT_FALSE(extracted.has_value());
  EXPECT_TRUE(extracted.error().starts_with("创建受保护主程序缓存目录失败：")) << extracted.error();
}

#ifndef _WIN32
// A link at the cache path, and then at the .part path, both point at a file outside. Each is
// refused, and that file keeps its content.
TEST_F(PayloadCacheTest, LinksAtTheCachePathsAreRefusedAndNotWrittenThrough) {
  ASSERT_TRUE(create_directories(path_join(dir_.path(), "embedded-core")));
  const std::string victim = dir_.join("victim.exe");
  test::write_file(victim, "keep me");
  ASSERT_EQ(::symlink(victim.c_str(), cache_.c_str()), 0);
  EXPECT_EQ(extract(data_).error(), "受保护主程序不是普通文件，已停止更新。");
  ASSERT_TRUE(remove_file(cache_));

  ASSERT_EQ(::symlink(victim.c_str(), cache_part_path(cache_).c_str()), 0);
  EXPECT_EQ(extract(data_).error(), "未完成的受保护主程序缓存不是普通文件，已停止更新。");
  EXPECT_EQ(test::read_file(victim), "keep me");
}

// A symlink in place of the cache directory is refused, even though its target is a real
// directory.
TEST_F(PayloadCacheTest, LinkedCacheDirectoryIsRefused) {
  const std::string elsewhere = dir_.join("elsewhere");
  ASSERT_TRUE(create_directories(elsewhere));
  ASSERT_EQ(::symlink(elsewhere.c_str(), path_join(dir_.path(), "embedded-core").c_str()), 0);
  EXPECT_EQ(extract(data_).error(), "受保护主程序缓存目录不是普通目录，已停止更新。");
}
#else
// Reports a fixed reparse tag for the single path in g_linked, and no tag for any other path.
std::string g_linked;
std::optional<uint32_t> linked(const std::string& path) {
  return path == g_linked ? std::optional<uint32_t>(0xA000000C) : std::nullopt;
}

// The first extraction creates the cache. The probe then marks the cache file, and after that the
// cache directory, as reparse points. Each is refused with the matching message.
TEST_F(PayloadCacheTest, LinksAtTheCachePathsAreRefused) {
  ASSERT_TRUE(extract(data_));
  const ScopedReparseTagProbe probe(linked);
  g_linked = cache_;
  EXPECT_EQ(extract(data_).error(), "受保护主程序不是普通文件，已停止更新。");
  g_linked = path_join(dir_.path(), "embedded-core");
  ASSERT_TRUE(remove_file(cache_));
  EXPECT_EQ(extract(data_).error(), "受保护主程序缓存目录不是普通目录，已停止更新。");
}
#endif

// A downloaded installer in a data root of its own, and the release that
// describes it.
class PrepareInstallSourceTest : public testing::Test {
 protected:
  // ProgramData points inside the test's folder, so the downloads cache lands under dir_/data.
  PrepareInstallSourceTest() : program_data_("ProgramData", dir_.join("data")) {
    built_ = test::build_bundle(test::BundleRecipe{});
    installer_ = dir_.join("VelmoQenWorkbench-Update-v1.10.0.package");
    test::write_file(installer_, as_text(built_.file));
    // The release matches the written installer in both size and whole-file digest.
    release_ = VerifiedRelease{.latest_version = "1.10.0",
                               .download_url = "https://localhost/x",
                               .sha256 = test::sha256_hex(built_.file),
                               .installer_bytes = built_.file.size()};
  }

  // The path where prepare_install_source caches the main program for version 1.10.0.
  std::string cache_path() const {
    return path_join(
        path_join(path_join(path_join(dir_.join("data"), "VelmoInstaller"), "downloads"),
                  "embedded-core"),
        "VelmoQenWorkbench-Core-v1.10.0.exe");
  }

  test::TempDir dir_{"velmo-source"};
  test::ScopedEnv program_data_;
  test::BuiltBundle built_;
  std::string installer_;
  VerifiedRelease release_;
};

// The source records the cached path, the manifest's digest and size for the main program, and a
// fixed embedded source label. The cache holds the program bytes.
TEST_F(PrepareInstallSourceTest, VerifiedInstallerGivesTheCachedMainProgram) {
  const Result<InstallSource> source = prepare_install_source(installer_, release_);
  ASSERT_TRUE(source.has_value()) << source.error();
  const std::string downloads =
      path_join(path_join(dir_.join("data"), "VelmoInstaller"), "downloads");
  EXPECT_EQ(source->path,
            path_join(path_join(downloads, "embedded-core"), "VelmoQenWorkbench-Core-v1.10.0.exe"));
  EXPECT_EQ(source->sha256, built_.manifest.main_program.sha256);
  EXPECT_EQ(source->bytes, built_.manifest.main_program.bytes);
  EXPECT_EQ(source->source, "embedded://verified-installer-bundle");
  EXPECT_EQ(test::read_file(source->path), "MZ main program bytes");
}

// Each case changes one release field and expects that field's message. A digest shortened by one
// character is treated as a mismatch.
TEST_F(PrepareInstallSourceTest, InstallerThatDoesNotMatchTheReleaseIsRefused) {
  struct Case {
    const char* name;
    std::function<void(VerifiedRelease&)> edit;
    std::string message;
  };
  const Case cases[] = {
      {"size", [](VerifiedRelease& r) { r.installer_bytes += 1; },
       "更新数据包长度与服务器策略不一致，已停止更新。"},
      {"digest", [](VerifiedRelease& r) { r.sha256[0] = r.sha256[0] == 'A' ? 'B' : 'A'; },
       "更新数据包 SHA-256 与服务器策略不一致，已停止更新。"},
      {"malformed digest", [](VerifiedRelease& r) { r.sha256.pop_back(); },
       "更新数据包 SHA-256 与服务器策略不一致，已停止更新。"},
      {"version", [](VerifiedRelease& r) { r.latest_version = "1.11.0"; },
       "安装包中的固定助手更新清单与目标版本不一致。"},
  };
  for (const Case& c : cases) {
    VerifiedRelease release = release_;
    c.edit(release);
    const Result<InstallSource> source = prepare_install_source(installer_, release);
    ASSERT_FALSE(source.has_value()) << c.name;
    EXPECT_EQ(source.error(), c.message) << c.name;
  }
}

// A release digest written in lower case still matches, so the comparison ignores case.
TEST_F(PrepareInstallSourceTest, LowerCaseReleaseDigestIsAccepted) {
  for (char& c : release_.sha256) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  EXPECT_TRUE(prepare_install_source(installer_, release_).has_value());
}

// A missing installer fails at the check step with an OS error. A directory at that path is
// refused as not a regular file.
TEST_F(PrepareInstallSourceTest, MissingOrDirectoryInstallerIsRefused) {
  ASSERT_TRUE(remove_file(installer_));
  const Result<InstallSource> missing = prepare_install_source(installer_, release_);
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().starts_with("检查更新数据包失败：")) << missing.error();
  ASSERT_TRUE(create_directories(installer_));
  EXPECT_EQ(prepare_install_source(installer_, release_).error(),
            "更新数据包不是普通文件，已停止更新。");
}

#ifdef _WIN32
// The installer is proven and read through one handle that lets nobody write
// or delete the file: a process rewriting the bundle's trailer after the
// whole-file check (while the main program is being cached, say) is turned
// away by the system instead of choosing what gets installed.
TEST_F(PrepareInstallSourceTest, InstallerCannotBeRewrittenBetweenCheckAndRead) {
  // The hook runs just before the cache's .part file is created, while the installer is still
  // being read.
  test::ScopedMutationRecorder changes;
  bool attempted = false;
  // writer starts out failed, so it stays failed only if the hook never ran. The attempted flag
  // makes sure it did run.
  OsResult<File> writer = std::unexpected(OsError{});
  changes.before(Mutation::kCreateFile, cache_part_path(cache_path()), [&] {
    attempted = true;
    writer = File::open_append(installer_);
  });
  const Result<InstallSource> source = prepare_install_source(installer_, release_);
  ASSERT_TRUE(attempted);
  // The open for append inside the hook must fail, because the reading handle denies writes.
  EXPECT_FALSE(writer.has_value()) << "the installer was open for writing during the read";
  ASSERT_TRUE(source.has_value()) << source.error();
  // After the read the handle is closed, and the installer can be opened for writing again.
  const OsResult<File> deleter = File::open_append(installer_);
  EXPECT_TRUE(deleter.has_value()) << "the installer stayed locked after the read";
}

// A writer that holds the installer open before the check keeps it from
// being opened at all: nothing it could still change is ever proven.
TEST_F(PrepareInstallSourceTest, InstallerHeldOpenForWritingIsNotUsed) {
  // The writer's handle stays open across the call, so opening the installer for reading fails
  // with the open step's prefix.
  OsResult<File> writer = File::open_append(installer_);
  ASSERT_TRUE(writer.has_value());
  const Result<InstallSource> source = prepare_install_source(installer_, release_);
  ASSERT_FALSE(source.has_value());
  EXPECT_TRUE(source.error().starts_with("打开更新数据包失败：")) << source.error();
}
#endif

// An installer the release vouches for whose main program does not match
// its own manifest: refused whether the cache is new (the copy proves the
// payload) or kept from an earlier run (the payload is then proven apart).
TEST_F(PrepareInstallSourceTest, MainProgramThatFailsItsManifestDigestIsRefused) {
  // Each pass runs under a trace label. In the pass with an earlier cache, a good install first
  // fills that cache.
  for (const bool earlier_cache : {false, true}) {
    SCOPED_TRACE(earlier_cache ? "cache from an earlier run" : "new cache");
    if (earlier_cache) {
      ASSERT_TRUE(prepare_install_source(installer_, release_).has_value());
    }
    test::Bytes corrupted = built_.file;
    // Flipping one bit inside the main program's range corrupts it while the bundle keeps its
    // structure.
    corrupted[built_.manifest.main_program.offset + 3] ^= std::byte{0x20};
    const std::string installer = dir_.join(earlier_cache ? "cached.package" : "new.package");
    test::write_file(installer, as_text(corrupted));
    VerifiedRelease release = release_;
    // The release digest is recomputed for the corrupted file, so the whole-file check passes and
    // only the manifest's digest for the program can fail.
    release.sha256 = test::sha256_hex(corrupted);
    const Result<InstallSource> source = prepare_install_source(installer, release);
    ASSERT_FALSE(source.has_value());
    EXPECT_EQ(source.error(), "安装包中的受保护主程序校验失败。");
    // The cache exists only in the pass that made it earlier, and that cache is not removed by the
    // failure. No .part file is left in either pass.
    EXPECT_EQ(path_exists(cache_path()), earlier_cache);
    EXPECT_FALSE(path_exists(cache_part_path(cache_path())));
  }
}

// Counts the bytes read from the main program's range.
class CountingBundleSource final : public BundleSource {
 public:
  // counted holds the range to count: its offset and byte count.
  CountingBundleSource(std::span<const std::byte> data, BundlePayload counted)
      : inner_(data), counted_(counted) {}
  // Tracks the position so that read can tell which bytes of the range it returned.
  OsStatus seek(uint64_t offset) override {
    position_ = offset;
    return inner_.seek(offset);
  }
  // Counts the overlap of [position, position + got) with [offset, offset + bytes). For example,
  // with offset 100 and 50 bytes, 20 bytes read at 90 give begin 100 and end 110, so 10 bytes are
  // counted.
  OsResult<size_t> read(std::span<std::byte> buffer) override {
    OsResult<size_t> got = inner_.read(buffer);
    if (got) {
      const uint64_t begin = std::max(position_, counted_.offset);
      const uint64_t end = std::min(position_ + *got, counted_.offset + counted_.bytes);
      counted_bytes_ += end > begin ? end - begin : 0;
      position_ += *got;
    }
    return got;
  }
  uint64_t counted_bytes() const { return counted_bytes_; }

 private:
  MemoryBundleSource inner_;
  BundlePayload counted_;
  uint64_t position_ = 0;
  uint64_t counted_bytes_ = 0;
};

// The main program is the largest part of the installer: filling a new
// cache reads it once, the copy being its proof.
TEST_F(PrepareInstallSourceTest, NewCacheReadsTheMainProgramOnce) {
  // read_verified_bundle with kWhileCopying leaves the main program's proof to the copy. The
  // counted total must equal the program's size exactly, so the verification step read none of it
  // and the copy read it once.
  const BundlePayload& main_program = built_.manifest.main_program;
  CountingBundleSource source(built_.file, main_program);
  ASSERT_TRUE(
      read_verified_bundle(source, built_.file.size(), "1.10.0", MainProgramProof::kWhileCopying));
  ASSERT_TRUE(extract_payload_to_cache(source, main_program, kMainProgramLabel, cache_path()));
  EXPECT_EQ(source.counted_bytes(), main_program.bytes);
  EXPECT_EQ(test::read_file(cache_path()), "MZ main program bytes");
}

}  // namespace
}  // namespace velmo
