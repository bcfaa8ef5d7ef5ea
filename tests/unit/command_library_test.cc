/*
 * Tests moving an old command library aside in an install directory. backup_command_library
 * renames engine-db to engine-db.velmo-installer-backup and returns a guard.
 * restore_command_library renames it back; finish_command_library_migration deletes the backup. A
 * guard destroyed while still active puts the library back. The fixture creates the library with
 * one nested file before every test.
 */
#include "install/command_library.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "temp_dir.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace velmo {
namespace {

// An install directory with an old command library holding a nested file.
class CommandLibraryTest : public testing::Test {
 protected:
  // Gives every test a library with a nested file, so a rename or delete must move or remove a
  // whole tree.
  CommandLibraryTest() {
    EXPECT_TRUE(create_directories(path_join(library_, "tables")));
    test::write_file(path_join(path_join(library_, "tables"), "t1"), "table one");
  }

  test::TempDir dir_{"velmo-library"};
  // Initialized after dir_ because it is declared after it and uses its path.
  std::string library_ = dir_.join("engine-db");
  std::string backup_ = dir_.join("engine-db.velmo-installer-backup");
};

TEST_F(CommandLibraryTest, BackupAndRestoreRenameWithinTheDirectory) {
  Result<CommandLibraryBackup> backup = backup_command_library(dir_.path(), true);
  ASSERT_TRUE(backup.has_value()) << backup.error();
  EXPECT_TRUE(backup->active());
  EXPECT_FALSE(path_exists(library_));
  EXPECT_TRUE(path_exists(backup_));
  ASSERT_TRUE(restore_command_library(*backup));
  // After a restore the guard is inactive, so its destructor has nothing left to undo.
  EXPECT_FALSE(backup->active());
  EXPECT_EQ(test::read_file(path_join(path_join(library_, "tables"), "t1")), "table one");
  EXPECT_FALSE(path_exists(backup_));
}

TEST_F(CommandLibraryTest, DiscardedGuardPutsTheLibraryBack) {
  {
    Result<CommandLibraryBackup> backup = backup_command_library(dir_.path(), true);
    ASSERT_TRUE(backup.has_value());
    EXPECT_FALSE(path_exists(library_));
  }
  EXPECT_TRUE(path_exists(library_));
  EXPECT_FALSE(path_exists(backup_));
}

TEST_F(CommandLibraryTest, FinishingDeletesTheRetiredLibrary) {
  Result<CommandLibraryBackup> backup = backup_command_library(dir_.path(), true);
  ASSERT_TRUE(backup.has_value());
  ASSERT_TRUE(finish_command_library_migration(*backup));
  EXPECT_FALSE(backup->active());
  for (const std::string& name : {library_, backup_}) {
    EXPECT_FALSE(path_exists(name)) << name;
  }
  // Finishing removes the backup tree itself, leaving the install directory empty.
  EXPECT_TRUE(std::filesystem::is_empty(test::fs_path(dir_.path())));
}

TEST_F(CommandLibraryTest, RefusalsLeaveEverythingInPlace) {
  // With false as the second argument and a library present, the move is refused.
  EXPECT_EQ(backup_command_library(dir_.path(), false).error(),
            "安装目录包含非本产品管理的旧命令库，已拒绝移动。");
  // An existing backup folder blocks a new backup, so an earlier backup is never overwritten.
  ASSERT_TRUE(create_directories(backup_));
  EXPECT_EQ(backup_command_library(dir_.path(), true).error(),
            "检测到未处理的旧命令库备份，已拒绝继续覆盖。");
  EXPECT_TRUE(path_exists(library_));
  EXPECT_TRUE(path_exists(backup_));
}

TEST_F(CommandLibraryTest, NoLibraryMeansNothingToDo) {
  ASSERT_TRUE(remove_directory_tree(library_));
  // With no library there is nothing to move, even when false is passed, and the guard comes back
  // inactive.
  Result<CommandLibraryBackup> backup = backup_command_library(dir_.path(), false);
  ASSERT_TRUE(backup.has_value());
  EXPECT_FALSE(backup->active());
  // Both finish and restore succeed on an inactive guard without touching the disk.
  EXPECT_TRUE(finish_command_library_migration(*backup));
  EXPECT_TRUE(restore_command_library(*backup));
}

TEST_F(CommandLibraryTest, RestoreNeverOverwritesWhatAppearedUnderTheName) {
  Result<CommandLibraryBackup> backup = backup_command_library(dir_.path(), true);
  ASSERT_TRUE(backup.has_value());
  // Something now occupies the library name, so restore must refuse and keep the backup.
  ASSERT_TRUE(create_directories(library_));
  EXPECT_EQ(restore_command_library(*backup).error(), "恢复旧命令库时发现未知目标，备份已保留。");
  EXPECT_TRUE(backup->active());
  EXPECT_TRUE(path_exists(backup_));
  // Clears the name so the still-active guard can put the library back when it is destroyed.
  ASSERT_TRUE(remove_directory_tree(library_));
}

#ifndef _WIN32
TEST_F(CommandLibraryTest, LinkedLibraryIsRefusedAndRetiringNeverFollowsLinksInside) {
  test::TempDir outside("velmo-outside");
  test::write_file(outside.join("keep.txt"), "keep");
  ASSERT_TRUE(remove_directory_tree(library_));
  // A library name that is itself a symbolic link is refused before anything moves.
  ASSERT_EQ(::symlink(outside.path().c_str(), library_.c_str()), 0);
  EXPECT_EQ(backup_command_library(dir_.path(), true).error(),
            "旧命令库不是受支持的普通目录，已拒绝移动。");

  // Removes the link itself and leaves its target alone.
  ASSERT_TRUE(remove_file(library_));
  ASSERT_TRUE(create_directories(library_));
  // A link inside an otherwise ordinary library; deleting the backup must remove the link without
  // descending into it.
  ASSERT_EQ(::symlink(outside.path().c_str(), path_join(library_, "link").c_str()), 0);
  Result<CommandLibraryBackup> backup = backup_command_library(dir_.path(), true);
  ASSERT_TRUE(backup.has_value());
  ASSERT_TRUE(finish_command_library_migration(*backup));
  EXPECT_EQ(test::read_file(outside.join("keep.txt")), "keep");
}
#endif

}  // namespace
}  // namespace velmo
