/*
 * Tests create_caller_named_file. It must create a new file only at an absolute path inside a
 * folder that already exists. It must refuse an existing file, a missing folder, a relative path
 * and, outside Windows, a symbolic link at the name or on the folder path. Each test works in its
 * own temporary directory.
 */
#include "platform/caller_named_file.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "platform/file_system.h"
#include "temp_dir.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace velmo {
namespace {

class CallerNamedFileTest : public testing::Test {
 protected:
  test::TempDir dir_{"velmo-caller-file"};
};

TEST_F(CallerNamedFileTest, MakesANewFileInAPlainFolder) {
  ASSERT_TRUE(create_directories(dir_.join("logs")).has_value());
  // The non-ASCII file name checks that UTF-8 names are created as given.
  const std::string path = path_join(dir_.join("logs"), "部署.log");
  OsResult<File> file = create_caller_named_file(path);
  ASSERT_TRUE(file.has_value()) << file.error().text;
  const std::string_view text = "ok";
  ASSERT_TRUE(file->write_all(std::as_bytes(std::span(text.data(), text.size()))));
  // Closed before reading back, so the written bytes are in the file.
  file->close();
  EXPECT_EQ(test::read_file(path), "ok");
}

TEST_F(CallerNamedFileTest, AnExistingFileIsRefusedAndLeftAsItWas) {
  const std::string path = dir_.join("existing.log");
  test::write_file(path, "do not touch");
  // The refusal must leave the existing content unchanged, as the next line checks.
  EXPECT_FALSE(create_caller_named_file(path).has_value());
  EXPECT_EQ(test::read_file(path), "do not touch");
}

TEST_F(CallerNamedFileTest, AMissingFolderOrARelativePathIsRefused) {
  EXPECT_FALSE(create_caller_named_file(path_join(dir_.join("missing"), "a.log")).has_value());
  // Both a bare name and a relative subfolder path are refused.
  EXPECT_FALSE(create_caller_named_file("a.log").has_value());
  EXPECT_FALSE(create_caller_named_file(path_join("sub", "a.log")).has_value());
}

#ifndef _WIN32
TEST_F(CallerNamedFileTest, ALinkUnderTheNameIsRefusedAndItsTargetNeverMade) {
  const std::string target = dir_.join("target.txt");
  const std::string path = dir_.join("run.log");
  // The link points at a file that does not exist yet. The refusal, and the target still being
  // absent, show that creation did not follow the link.
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  EXPECT_FALSE(create_caller_named_file(path).has_value());
  EXPECT_FALSE(path_exists(target));
}

TEST_F(CallerNamedFileTest, ALinkedFolderOnTheWayIsRefused) {
  const std::string elsewhere = dir_.join("elsewhere");
  ASSERT_TRUE(create_directories(path_join(elsewhere, "deep")).has_value());
  ASSERT_EQ(::symlink(elsewhere.c_str(), dir_.join("via").c_str()), 0);
  for (const std::string& path : {path_join(dir_.join("via"), "a.log"),
                                  path_join(path_join(dir_.join("via"), "deep"), "a.log")}) {
    EXPECT_FALSE(create_caller_named_file(path).has_value()) << path;
  }
  // "elsewhere" still holds only "deep", so no a.log was created through the link at either depth.
  EXPECT_TRUE(directory_names(elsewhere).size() == 1u);
  EXPECT_TRUE(directory_names(path_join(elsewhere, "deep")).empty());
}
#endif

}  // namespace
}  // namespace velmo
