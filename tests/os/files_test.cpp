/*
 * Checks the os handle calls on real files in a temporary folder. It covers 64-bit seeking and
 * setting the end beyond 4 GB, reading at end of file, and the create dispositions. It also covers
 * opening a folder, telling a device from a file, and the access a handle was opened with. Each
 * test makes its own TempDir and holds handles in ScopedHandle.
 */
#include <gtest/gtest.h>

#include "os_test_helpers.h"
#include "support/temp_dir.h"

namespace {

// 2^32, the first offset that needs the high 32 bits of a 64-bit position.
constexpr i64 FOUR_GB = i64(1) << 32;

// position starts at -1, so a failed seek that leaves it untouched returns -1, and the EXPECT
// names the offset.
i64 seek(os::Handle h, i64 offset, os::SeekMethod method) {
  i64 position = -1;
  EXPECT_TRUE(os::set_file_pointer(h, offset, method, &position)) << "seek to " << offset;
  return position;
}

TEST(OsFiles, SeeksBeyondFourGigabytesAndSetsTheEnd) {
  TempDir dir;
  ScopedHandle file(create_new(dir / "big.bin"));
  ASSERT_TRUE(file.valid());

  // Seeking past the end is allowed, and set_end_of_file then grows the file to that position,
  // FOUR_GB + 5 bytes.
  EXPECT_EQ(seek(file.get(), FOUR_GB + 5, os::FROM_BEGIN), FOUR_GB + 5);
  ASSERT_TRUE(os::set_end_of_file(file.get()));
  EXPECT_EQ(seek(file.get(), 0, os::FROM_END), FOUR_GB + 5);
  // From FOUR_GB + 5, stepping back 6 lands on FOUR_GB - 1, the last byte below the 4 GB line.
  EXPECT_EQ(seek(file.get(), -6, os::FROM_CURRENT), FOUR_GB - 1);

  u32 done = 0;
  ASSERT_TRUE(os::write_file(file.get(), "Z", 1, &done));
  // The one-byte write moved the position to FOUR_GB; stepping back across the line returns to the
  // byte just written so it can be read.
  EXPECT_EQ(seek(file.get(), -1, os::FROM_CURRENT), FOUR_GB - 1);
  char byte = 0;
  ASSERT_TRUE(os::read_file(file.get(), &byte, 1, &done));
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(byte, 'Z');

  // Shrinking moves the end back below 4 GB.
  EXPECT_EQ(seek(file.get(), 10, os::FROM_BEGIN), 10);
  ASSERT_TRUE(os::set_end_of_file(file.get()));
  EXPECT_EQ(seek(file.get(), 0, os::FROM_END), 10);
}

TEST(OsFiles, PositionWithAllOnesLowPartIsNoFailure) {
  TempDir dir;
  ScopedHandle file(create_new(dir / "edge.bin"));
  ASSERT_TRUE(file.valid());
  // A stale error code must not turn the valid position 0x1FFFFFFFF into a failure.
  os::set_last_error(os::ERR_ACCESS_DENIED);
  // 2 * FOUR_GB - 1 has all ones in its low 32 bits. The error is set beforehand, so an
  // implementation that consults a stale last error for that low part would report this valid seek
  // as failing.
  EXPECT_EQ(seek(file.get(), 2 * FOUR_GB - 1, os::FROM_BEGIN), 2 * FOUR_GB - 1);
  os::set_last_error(os::ERR_ACCESS_DENIED);
  // The same check with a zero high part.
  EXPECT_EQ(seek(file.get(), 0xFFFFFFFF, os::FROM_BEGIN), 0xFFFFFFFF);
}

TEST(OsFiles, SeekBeforeTheStartFails) {
  TempDir dir;
  ScopedHandle file(create_new(dir / "short.bin"));
  ASSERT_TRUE(file.valid());
  // 7 is a marker: the refused seek must leave the out value untouched.
  i64 position = 7;
  EXPECT_FALSE(os::set_file_pointer(file.get(), -1, os::FROM_BEGIN, &position));
  EXPECT_NE(os::last_error(), os::ERR_SUCCESS);
  EXPECT_EQ(position, 7);
}

TEST(OsFiles, ReadStopsAtTheEndOfFile) {
  TempDir dir;
  ASSERT_TRUE(make_file(dir / "data.txt", "hello"));
  ScopedHandle file(os::create_file((dir / "data.txt").c_str(), os::ACCESS_READ, os::SHARE_READ, os::OPEN_ONLY, 0));
  ASSERT_TRUE(file.valid());
  char buffer[16] = {};
  u32 done = 0;
  // The 16-byte buffer exceeds the 5 bytes stored, so one read returns them all. The second read
  // must succeed with done 0 rather than fail.
  ASSERT_TRUE(os::read_file(file.get(), buffer, sizeof buffer, &done));
  EXPECT_EQ(std::string(buffer, done), "hello");
  ASSERT_TRUE(os::read_file(file.get(), buffer, sizeof buffer, &done));
  EXPECT_EQ(done, 0u);
}

TEST(OsFiles, CreateAlwaysTruncatesAnExistingFile) {
  TempDir dir;
  std::string name = dir / "file.txt";
  ASSERT_TRUE(make_file(name, "long content"));
  // Rewriting without truncation would leave "newg content"; the expected "new" shows make_file
  // replaces the old content.
  ASSERT_TRUE(make_file(name, "new"));
  EXPECT_EQ(read_file(name), "new");
}

TEST(OsFiles, CreateOnlyNewLeavesAnExistingFileAlone) {
  TempDir dir;
  std::string name = dir / "file.txt";
  const u32 access = os::ACCESS_READ | os::ACCESS_WRITE;
  {
    // The block closes made first, so the second attempt can fail only because of CREATE_ONLY_NEW,
    // not because of an open handle.
    ScopedHandle made(os::create_file(name.c_str(), access, os::SHARE_READ, os::CREATE_ONLY_NEW, 0));
    ASSERT_TRUE(made.valid());
    u32 done = 0;
    ASSERT_TRUE(os::write_file(made.get(), "first", 5, &done));
  }
  ScopedHandle again(os::create_file(name.c_str(), access, os::SHARE_READ, os::CREATE_ONLY_NEW, 0));
  EXPECT_FALSE(again.valid());
  EXPECT_EQ(read_file(name), "first");
}

TEST(OsFiles, FolderOpensOnlyWithBackupSemantics) {
  TempDir dir;
  std::string folder = dir / "sub";
  ASSERT_TRUE(os::create_directory(folder.c_str()));
  // Without FLAG_BACKUP_SEMANTICS a folder does not open; with it, even write access succeeds.
  EXPECT_EQ(os::create_file(folder.c_str(), os::ACCESS_READ, os::SHARE_READ, os::OPEN_ONLY, 0), os::INVALID_HANDLE);
  ScopedHandle handle(os::create_file(folder.c_str(), os::ACCESS_WRITE, os::SHARE_READ | os::SHARE_WRITE, os::OPEN_ONLY,
                                      os::FLAG_BACKUP_SEMANTICS));
  EXPECT_TRUE(handle.valid());
}

// The null device under its Windows or its POSIX name, whichever this system has.
os::Handle open_null_device() {
  // The first name that opens wins; INVALID_HANDLE comes back only if neither does.
  for (const char* name : {"NUL", "/dev/null"}) {
    os::Handle device = open_existing(name, os::ACCESS_READ | os::ACCESS_WRITE);
    if (device != os::INVALID_HANDLE) return device;
  }
  return os::INVALID_HANDLE;
}

TEST(OsFiles, CharacterDeviceIsReportedAndFileIsNot) {
  TempDir dir;
  ScopedHandle file(create_new(dir / "plain.bin"));
  ASSERT_TRUE(file.valid());
  EXPECT_FALSE(os::is_char_device_or_pipe(file.get()));

  ScopedHandle device(open_null_device());
  ASSERT_TRUE(device.valid());
  EXPECT_TRUE(os::is_char_device_or_pipe(device.get()));
}

TEST(OsFiles, HandleReadsAndWritesOnlyAsOpened) {
  TempDir dir;
  std::string name = dir / "data.txt";
  ASSERT_TRUE(make_file(name, "abc"));
  char byte = 0;
  u32 done = 0;
  {
    ScopedHandle reader(open_existing(name, os::ACCESS_READ));
    ASSERT_TRUE(reader.valid());
    // A handle opened for reading refuses writes.
    EXPECT_FALSE(os::write_file(reader.get(), "z", 1, &done));
  }
  {
    ScopedHandle writer(open_existing(name, os::ACCESS_WRITE));
    ASSERT_TRUE(writer.valid());
    EXPECT_FALSE(os::read_file(writer.get(), &byte, 1, &done));
    // The position starts at 0 and nothing truncates, so this byte overwrites only the 'a'.
    ASSERT_TRUE(os::write_file(writer.get(), "z", 1, &done));
  }
  EXPECT_EQ(read_file(name), "zbc") << "opening without truncation keeps the rest";
}

}  // namespace
