/*
 * Tests the File wrapper's lifetime and position rules against real files in a per-test TempDir.
 * An output that was created but never closed is expected to be deleted, either by its destructor
 * or by File::close_all. Closing an already closed File is expected to succeed and still count as
 * a close. The tests also cover negative seeks, FilePositionGuard, and reserve_size.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_ops.h"

namespace {

class FileTest : public ::testing::Test {
 protected:
  TempDir dir_;
  TestOps ops_;
};

TEST_F(FileTest, OutputDestroyedBeforeCloseIsDeleted) {
  std::string kept = dir_ / "kept.bin", lost = dir_ / "lost.bin";
  {
    File a, b;
    ASSERT_TRUE(a.create(kept.c_str(), nullptr));
    ASSERT_TRUE(b.create(lost.c_str(), nullptr));
    a.write("data", 4);
    b.write("data", 4);
    // Only a is closed here. b still holds its file open when it is destroyed at the end of the
    // scope, so lost.bin is expected to be gone.
    EXPECT_TRUE(a.close());
  }
  EXPECT_EQ(read_file(kept), "data");
  EXPECT_FALSE(path_exists(lost));
}

TEST_F(FileTest, ClosingAClosedFileSucceedsAndCounts) {
  File f;
  // f was never opened, yet both closes return true and close_count counts each of them. raw_seek
  // is also expected to report success on a closed File.
  EXPECT_TRUE(f.close());
  EXPECT_TRUE(f.close());
  EXPECT_EQ(f.close_count(), 2u);
  EXPECT_TRUE(f.raw_seek(10, os::FROM_BEGIN));
}

TEST_F(FileTest, NegativeSeeksAreMadeAbsolute) {
  std::string path = dir_ / "hundred.bin";
  write_file(path, std::string(100, 'h'));
  File f;
  ASSERT_TRUE(f.open(path.c_str(), nullptr));
  // On a 100-byte file, -10 from the end gives 90, and then -20 from the current position gives
  // 70.
  f.seek(-10, os::FROM_END);
  EXPECT_EQ(f.tell(), 90);
  f.seek(-20, os::FROM_CURRENT);
  EXPECT_EQ(f.tell(), 70);
  // length() must leave the position where it was, which is why tell() is checked again
  // afterwards.
  EXPECT_EQ(f.length(), 100);
  EXPECT_EQ(f.tell(), 70);
  f.seek(0, os::FROM_END);
  // At end of file, get_byte is expected to return 0.
  EXPECT_EQ(f.get_byte(), 0);
}

TEST_F(FileTest, PositionGuardIgnoresAFileReopenedMeanwhile) {
  std::string path = dir_ / "g.bin";
  write_file(path, std::string(50, 'g'));
  File f;
  ASSERT_TRUE(f.open(path.c_str(), nullptr));
  f.seek(20, os::FROM_BEGIN);
  {
    // The guard restores position 20 when it ends, because f is still the same open file.
    FilePositionGuard guard(f);
    f.seek(30, os::FROM_BEGIN);
  }
  EXPECT_EQ(f.tell(), 20);
  {
    FilePositionGuard guard(f);
    // Closing and reopening f inside the guard's scope makes the guard leave the new position 5
    // alone.
    f.close();
    ASSERT_TRUE(f.open(path.c_str(), nullptr));
    f.seek(5, os::FROM_BEGIN);
  }
  EXPECT_EQ(f.tell(), 5);
}

TEST_F(FileTest, FilesBeyondTheOpenTableWorkButAreNotClosedByCloseAll) {
  std::vector<std::unique_ptr<File>> files;
  // 257 outputs are created, and only the last one is expected to fall outside what close_all
  // handles.
  for (int i = 0; i < 257; i++) {
    files.push_back(std::make_unique<File>());
    ASSERT_TRUE(files.back()->create((dir_ / ("f" + std::to_string(i))).c_str(), nullptr));
  }
  files.back()->write("x", 1);
  EXPECT_TRUE(File::close_all());
  // f0 was created but never closed, so close_all removes it.
  EXPECT_FALSE(path_exists(dir_ / "f0"));
  EXPECT_TRUE(files.back()->is_open());
  EXPECT_TRUE(path_exists(dir_ / "f256"));
  // A normal close of the file that close_all skipped keeps it on disk.
  files.back()->close();
  EXPECT_TRUE(path_exists(dir_ / "f256"));
}

TEST_F(FileTest, ReserveSizeGivesTheFinalLengthAndRewinds) {
  std::string path = dir_ / "r.bin";
  File f;
  ASSERT_TRUE(f.create(path.c_str(), nullptr));
  // Reserving 1 << 20 = 1048576 bytes sets the length but leaves the position at 0.
  f.reserve_size(1 << 20);
  EXPECT_EQ(f.tell(), 0);
  EXPECT_EQ(f.length(), 1 << 20);
  f.close();
}

}  // namespace
