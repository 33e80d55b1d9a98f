/*
 * Tests ArchiveReader on archives built byte by byte with the raw_archive helpers, each written to
 * a temporary file, opened, verified and then read header by header. Each test checks what the
 * reader returns, the exit code it leaves in the global error_state, and the messages that ops_
 * collects, read back through has_error and errors. Tests that loop over cases build a fresh
 * reader and file for each case, and most of them call ResetExitCode and clear ops_.errors first,
 * so one case's damage does not show up in the next.
 */
#include "archive/archive_reader.h"

#include <gtest/gtest.h>

#include "extract/comment.h"
#include "platform/error_state.h"
#include "raw_archive.h"
#include "support/temp_dir.h"
#include "support/test_ops.h"

using namespace zep;

namespace {

class ArchiveReaderTest : public ::testing::Test {
 protected:
  // Writes the bytes to a file and opens it as an archive.
  ArchiveReader& open(const Bytes& bytes) {
    // path_ is kept so a test can open the same file again with a second reader, as the header CRC
    // test does.
    path_ = dir_ / "test.zep";
    write_file(path_, std::string(bytes.begin(), bytes.end()));
    EXPECT_TRUE(reader_.open(path_.c_str(), nullptr));
    return reader_;
  }

  TempDir dir_;
  TestOps ops_;
  std::string path_;
  ArchiveReader reader_;
};

// Puts offset filler bytes (i * 7 + 1, wrapping at 256) in front of the archive, like a
// self-extracting program; offset 3 gives 1, 8, 15 and then the archive.
Bytes with_prefix(size_t offset, const Bytes& archive) {
  Bytes out(offset, 0);
  for (size_t i = 0; i < offset; i++) out[i] = uint8_t(i * 7 + 1);  // program bytes, no signature
  out.insert(out.end(), archive.begin(), archive.end());
  return out;
}

// The search range ends exactly at SFX_SEARCH_READ: a signature starting there is still found, and
// one starting a byte later is not; sfx_offset is where it was found.
TEST_F(ArchiveReaderTest, SignatureIsFoundAtZeroOrWithinTheSearchRange) {
  struct Case {
    size_t offset;
    bool found;
  } cases[] = {{0, true},
               {7, true},
               {100864, true},
               {zep::SFX_SEARCH_READ, true},
               {zep::SFX_SEARCH_READ + 1, false},
               {zep::SFX_SEARCH_READ + 7, false}};
  Bytes archive = archive_of({stored_file("a.txt", "hello")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    ArchiveReader reader;
    std::string path = dir_ / ("sfx" + std::to_string(c.offset));
    Bytes bytes = with_prefix(c.offset, archive);
    write_file(path, std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(reader.open(path.c_str(), nullptr));
    EXPECT_EQ(reader.VerifyArchive(false), c.found);
    if (c.found) {
      EXPECT_EQ(reader.sfx_offset(), c.offset);
    }
  }
}

// A three-byte file is rejected even when damage is tolerated.
TEST_F(ArchiveReaderTest, ShortFileIsNotAnArchive) { EXPECT_FALSE(open(Bytes{'Z', 'e', 'p'}).VerifyArchive(true)); }

// The second argument of archive_start gives the archive header a bad CRC; without tolerance
// VerifyArchive fails and reports the corruption.
TEST_F(ArchiveReaderTest, BadArchiveHeaderCrcIsReportedAndToleratedOnRequest) {
  Bytes bytes = archive_start(0, true);
  Bytes end = end_block();
  bytes.insert(bytes.end(), end.begin(), end.end());
  EXPECT_FALSE(open(bytes).VerifyArchive(false));
  EXPECT_TRUE(ops_.has_error("The archive header is corrupt"));
  EXPECT_EQ(error_state.exit_code, EXIT_CRC);

  // A second reader on the same file, tolerating damage, accepts the archive but still sets
  // EXIT_CRC after the reset, so the damage is counted either way.
  ResetExitCode();
  ArchiveReader tolerant;
  ASSERT_TRUE(tolerant.open(path_.c_str(), nullptr));
  EXPECT_TRUE(tolerant.VerifyArchive(true));
  EXPECT_EQ(error_state.exit_code, EXIT_CRC);
}

TEST_F(ArchiveReaderTest, NewerEncryptionVersionIsAWarning) {
  // The archive is refused, but the exit code is only EXIT_WARNING, not EXIT_CRC.
  Bytes bytes = archive_start(ARCHIVE_ENCRYPT_VERSION, false, 37);
  Bytes end = end_block();
  bytes.insert(bytes.end(), end.begin(), end.end());
  EXPECT_FALSE(open(bytes).VerifyArchive(false));
  EXPECT_EQ(error_state.exit_code, EXIT_WARNING);
}

// A bad file header CRC still gives a positive header size and a usable header: the '/' in the
// name becomes '\\', broken_header is set, and the report quotes the converted name.
TEST_F(ArchiveReaderTest, FileHeaderWithBadCrcIsStillReturnedAsDamage) {
  RawEntry e;
  e.name = bytes_of("docs/a.txt");
  e.data = bytes_of("abc");
  e.break_header_crc = true;
  ArchiveReader& r = open(archive_of({entry_block(e)}));
  ASSERT_TRUE(r.VerifyArchive(false));
  EXPECT_GT(r.ReadNextHeader(), 0);
  EXPECT_EQ(r.current_block_type(), BLOCK_FILE);
  EXPECT_STREQ(r.file_head.name, "docs\\a.txt");
  EXPECT_TRUE(r.broken_header());
  EXPECT_EQ(error_state.exit_code, EXIT_CRC);
  EXPECT_TRUE(ops_.has_error("The file \"docs\\a.txt\" header is corrupt"));
}

TEST_F(ArchiveReaderTest, ServiceHeaderWithBadCrcLosesItsName) {
  RawEntry e;
  e.type = BLOCK_SERVICE;
  e.name = bytes_of("CMT");
  e.data = bytes_of("comment");
  e.break_header_crc = true;
  Bytes bytes = archive_start();
  Bytes cmt = entry_block(e), end = end_block();
  bytes.insert(bytes.end(), cmt.begin(), cmt.end());
  bytes.insert(bytes.end(), end.begin(), end.end());
  ArchiveReader& r = open(bytes);
  ASSERT_TRUE(r.VerifyArchive(false));
  EXPECT_FALSE(r.has_comment());
  EXPECT_STREQ(r.service_head.name, "CMT- ???");
}

TEST_F(ArchiveReaderTest, HeaderSizeBelowSevenIsCorrupt) {
  Bytes bytes = archive_start();
  Bytes bad = {0, 0, 0x74, 0, 0, 3, 0};
  bytes.insert(bytes.end(), bad.begin(), bad.end());
  ArchiveReader& r = open(bytes);
  ASSERT_TRUE(r.VerifyArchive(false));
  EXPECT_EQ(r.ReadNextHeader(), 0);
  EXPECT_TRUE(r.broken_header());
  EXPECT_EQ(error_state.exit_code, EXIT_CRC);
  EXPECT_TRUE(ops_.has_error("The file \"???\" header is corrupt"));
}

// Reads every header the way the extraction loop does; the names of the file
// headers reached, in order.
std::vector<std::string> walk(ArchiveReader& r) {
  std::vector<std::string> names;
  // Stops at a 0 size (an error or the end of the data) or at the end block, and skips each
  // block's data as extraction would.
  while (r.ReadNextHeader() != 0 && r.current_block_type() != BLOCK_END) {
    if (r.current_block_type() == BLOCK_FILE) names.push_back(r.file_head.name);
    r.SkipToNextBlock();
  }
  return names;
}

TEST_F(ArchiveReaderTest, ArchiveEndingBeforeItsEndBlockIsReported) {
  Bytes a = stored_file("a", "aaa"), b = stored_file("b", "bbb");
  RawEntry split;
  split.flags |= ENTRY_SPLIT_AFTER;
  split.name = bytes_of("s");
  split.data = bytes_of("first part");
  struct Case {
    const char* label;
    std::vector<Bytes> blocks;
    size_t cut_from_end;  // bytes taken off the last block
    bool with_end;
    int exit_code;
    std::vector<std::string> names;
  } cases[] = {
      {"whole", {a, b}, 0, true, 0, {"a", "b"}},
      {"at a block boundary", {a, b}, 0, false, EXIT_WARNING, {"a", "b"}},
      {"inside a header", {a, b}, b.size() - 10, false, EXIT_CRC, {"a"}},
      {"inside the first prefix", {a}, a.size() - 3, false, EXIT_CRC, {}},
      {"going on in the next volume", {a, entry_block(split)}, 0, false, 0, {"a", "s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResetExitCode();
    ops_.errors.clear();
    Bytes bytes = archive_start();
    for (const Bytes& block : c.blocks) bytes.insert(bytes.end(), block.begin(), block.end());
    // For "inside a header", b keeps only its first 10 bytes, so b's header is incomplete: only
    // "a" is reached, and the result is EXIT_CRC. Cutting at a block boundary gives EXIT_WARNING.
    // A last entry flagged ENTRY_SPLIT_AFTER reports nothing, since the archive goes on in the
    // next volume.
    bytes.resize(bytes.size() - c.cut_from_end);
    if (c.with_end) {
      Bytes end = end_block();
      bytes.insert(bytes.end(), end.begin(), end.end());
    }
    ArchiveReader reader;
    std::string path = dir_ / "cut.zep";
    write_file(path, std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(reader.open(path.c_str(), nullptr));
    ASSERT_TRUE(reader.VerifyArchive(false));
    EXPECT_EQ(walk(reader), c.names);
    EXPECT_EQ(reader.ReadNextHeader(), 0);  // asked again: reported once
    EXPECT_EQ(error_state.exit_code, c.exit_code);
    // When there is a report, there is exactly one, even though ReadNextHeader was called a second
    // time.
    size_t reports = c.exit_code ? 1 : 0;
    EXPECT_EQ(ops_.errors.size(), reports) << (ops_.errors.empty() ? "" : ops_.errors[0]);
    if (reports) {
      EXPECT_EQ(ops_.errors[0], "Unexpected end of archive");
    }
  }
}

TEST_F(ArchiveReaderTest, DamagedHeaderOfAnyTypeIsDamage) {
  struct Case {
    const char* label;
    size_t at;  // the byte of b's header that is changed
    uint8_t mask;
    std::vector<std::string> names;
  } cases[] = {
      // The flag for a data size is still set, so the block is stepped over whole.
      {"type becomes unknown", 2, 0xFF, {"a", "c"}},
      {"type becomes old comment", 2, 0x01, {"a", "c"}},
      {"type becomes service", 2, 0x74 ^ 0x7A, {"a", "c"}},
      {"type becomes end", 2, 0x74 ^ 0x7B, {"a"}},
      {"attributes", 28, 0x01, {"a", "b", "c"}},
      // One byte short: the name is lost, and the next header is read one
      // byte early; a second damaged header in a row ends the walk.
      {"header size", 5, 0x01, {"a", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResetExitCode();
    ops_.errors.clear();
    Bytes b = stored_file("b", "bbbbbbbbbbbbbbbb");
    // The flip is applied to b's bytes before the archive is built, so a and c stay intact.
    b[c.at] ^= c.mask;
    Bytes bytes = archive_of({stored_file("a", "aaa"), b, stored_file("c", "ccc")});
    ArchiveReader reader;
    std::string path = dir_ / "damaged.zep";
    write_file(path, std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(reader.open(path.c_str(), nullptr));
    ASSERT_TRUE(reader.VerifyArchive(false));
    EXPECT_EQ(walk(reader), c.names);
    // Every case counts as damage (EXIT_CRC and broken_header), even "attributes", where all three
    // names are still reached.
    EXPECT_EQ(error_state.exit_code, EXIT_CRC);
    EXPECT_TRUE(reader.broken_header());
    ASSERT_FALSE(ops_.errors.empty());
    EXPECT_NE(ops_.errors[0].find("header is corrupt"), std::string::npos) << ops_.errors[0];
  }
}

TEST_F(ArchiveReaderTest, BlockAnnouncingMoreDataThanTheFileHoldsIsAnUnexpectedEnd) {
  Bytes bytes = archive_start();
  Bytes file = stored_file("a.txt", "some data");
  // Dropping the last 4 data bytes leaves a complete header whose data size runs past the end of
  // the file.
  file.resize(file.size() - 4);
  bytes.insert(bytes.end(), file.begin(), file.end());
  ArchiveReader& r = open(bytes);
  ASSERT_TRUE(r.VerifyArchive(false));
  ASSERT_GT(r.ReadNextHeader(), 0);
  r.SkipToNextBlock();
  EXPECT_EQ(r.ReadNextHeader(), 0);
  // The header itself was sound, so the exit code is only EXIT_WARNING.
  EXPECT_EQ(error_state.exit_code, EXIT_WARNING);
  EXPECT_TRUE(ops_.has_error("Unexpected end of archive"));
}

TEST_F(ArchiveReaderTest, SizesTakeTheirHighHalvesOrMarkTheUnknownSize) {
  RawEntry large;
  large.flags |= ENTRY_LARGE;
  large.name = bytes_of("big");
  large.unp_size = 5;
  large.unp_high = 2;
  RawEntry unknown;
  unknown.name = bytes_of("stream");
  unknown.unp_size = 0xFFFFFFFF;
  ArchiveReader& r = open(archive_of({entry_block(large), entry_block(unknown)}));
  ASSERT_TRUE(r.VerifyArchive(false));
  ASSERT_GT(r.ReadNextHeader(), 0);
  // With ENTRY_LARGE, unp_high becomes the upper 32 bits: 2 << 32 plus 5.
  EXPECT_EQ(r.file_head.full_unp_size, (2ull << 32) + 5);
  r.SkipToNextBlock();
  ASSERT_GT(r.ReadNextHeader(), 0);
  // Without ENTRY_LARGE, a low size of 0xFFFFFFFF gives 0x7FFFFFFF << 32, the value that marks an
  // unknown size.
  EXPECT_EQ(r.file_head.full_unp_size, 0x7FFFFFFFull << 32);
}

TEST_F(ArchiveReaderTest, HugePackedSizeEndsTheArchiveInsteadOfFailingASeek) {
  RawEntry e;
  e.flags |= ENTRY_LARGE;
  e.name = bytes_of("huge");
  e.data = bytes_of("tiny");
  e.pack_high = 0xFFFFFFFF;  // announces far more than any file holds
  Bytes bytes = archive_start();
  Bytes block = entry_block(e);
  block[7] = 0xFF;  // low half too; the header CRC covers it below
  bytes.insert(bytes.end(), block.begin(), block.end());
  ArchiveReader& r = open(bytes);
  ASSERT_TRUE(r.VerifyArchive(false));
  ASSERT_GT(r.ReadNextHeader(), 0);
  r.SkipToNextBlock();
  // Skipping the announced size ends the archive with an "Unexpected end of archive" report, so
  // the huge size is treated as a truncated archive.
  EXPECT_EQ(r.ReadNextHeader(), 0);
  EXPECT_TRUE(ops_.has_error("Unexpected end of archive"));
}

TEST_F(ArchiveReaderTest, LongNameKeepsItsFirst1023Bytes) {
  RawEntry e;
  e.name = Bytes(5000, 'n');
  ArchiveReader& r = open(archive_of({entry_block(e)}));
  ASSERT_TRUE(r.VerifyArchive(false));
  ASSERT_GT(r.ReadNextHeader(), 0);
  // A 5000-byte name is cut to its first 1023 bytes.
  EXPECT_EQ(strlen(r.file_head.name), 1023u);
}

TEST_F(ArchiveReaderTest, ExtendedTimeGroupsAddSecondsAndRemainders) {
  struct Case {
    uint16_t flags;
    Bytes bytes;
    int second;
    int remainder;
  } cases[] = {
      {0xC000, {}, 1, 0},                         // present + one second, no remainder bytes
      {0x9000, {0x05}, 0, 0x050000},              // one byte, shifted to the top
      {0xB000, {0x01, 0x02, 0x03}, 0, 0x030201},  // three bytes, little-endian
      {0x8000, {}, 0, 0},                         // present, nothing added
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    RawEntry e;
    e.flags |= ENTRY_EXT_TIME;
    e.dos_time = 0x5A8C5A20;  // seconds field 0
    e.name = bytes_of("t");
    // The extended time data follows the name in the header, as e.tail.
    put2(e.tail, c.flags);
    e.tail.insert(e.tail.end(), c.bytes.begin(), c.bytes.end());
    ArchiveReader reader;
    std::string path = dir_ / "time.zep";
    Bytes bytes = archive_of({entry_block(e)});
    write_file(path, std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(reader.open(path.c_str(), nullptr));
    ASSERT_TRUE(reader.VerifyArchive(false));
    ASSERT_GT(reader.ReadNextHeader(), 0);
    EXPECT_FALSE(reader.broken_header());
    EXPECT_EQ(reader.file_head.mtime.second, c.second);
    EXPECT_EQ(reader.file_head.mtime.remainder, c.remainder);
    // The creation time group's flags are clear, so ctime is left at year 0.
    EXPECT_EQ(reader.file_head.ctime.year, 0);
  }
}

TEST_F(ArchiveReaderTest, CreationTimeReadsItsOwnDosTime) {
  RawEntry e;
  e.flags |= ENTRY_EXT_TIME;
  e.name = bytes_of("t");
  put2(e.tail, 0x0800);  // creation time present
  // A DOS time whose date half is 0x0021 decodes to day 1, month 1 and year field 0, which is
  // 1980.
  put4(e.tail, 0x00210000);
  ArchiveReader& r = open(archive_of({entry_block(e)}));
  ASSERT_TRUE(r.VerifyArchive(false));
  ASSERT_GT(r.ReadNextHeader(), 0);
  EXPECT_EQ(r.file_head.ctime.year, 1980);
  EXPECT_EQ(r.file_head.ctime.month, 1);
  // The modification time still comes from the entry's own DOS time, which is separate from the
  // creation time.
  EXPECT_EQ(r.file_head.mtime.year, 2025);
}

TEST_F(ArchiveReaderTest, ServiceRecordsAreFoundByExactName) {
  RawEntry cmt;
  cmt.type = BLOCK_SERVICE;
  cmt.name = bytes_of("CMT");
  cmt.data = bytes_of("Title=x");
  RawEntry other;
  other.type = BLOCK_SERVICE;
  other.name = bytes_of("cmt");
  // A service block named "cmt" comes before "CMT"; only the exact name counts as the comment.
  ArchiveReader& r = open(archive_of({entry_block(other), entry_block(cmt), stored_file("a", "b")}));
  ASSERT_TRUE(r.VerifyArchive(false));
  EXPECT_TRUE(r.has_comment());
  EXPECT_GT(r.FindServiceRecord("CMT"), 0);
  // "Title=x" is 7 bytes, and that is the service header's unpacked size.
  EXPECT_EQ(r.service_head.full_unp_size, 7u);
  r.SkipToNextBlock();
  // After skipping past the CMT block, a search for a name that is not there returns 0.
  EXPECT_EQ(r.FindServiceRecord("ACL"), 0);
}

struct CommentCase {
  const char* label;
  Bytes data;
  uint32_t attributes;
  bool break_data;
  bool expected;
  std::string text;
  int exit_code;
};

TEST_F(ArchiveReaderTest, CommentIsReadAsAnsiText) {
  Bytes utf16;
  for (char16_t c : std::u16string(u"Title=\u00e9t\u00e9")) put2(utf16, uint16_t(c));
  // Attribute 1 marks UTF-16 data, which comes back as UTF-8 ("\xc3\xa9" for é). A data CRC that
  // does not match returns false with empty text and EXIT_CRC, while empty data returns false with
  // no error.
  CommentCase cases[] = {
      {"plain", bytes_of("Title=Demo\r\nSilent=1"), 0, false, true, "Title=Demo\r\nSilent=1", 0},
      {"utf16", utf16, 1, false, true, "Title=\xc3\xa9t\xc3\xa9", 0},
      {"damaged", bytes_of("Title=Demo"), 0, true, false, "", EXIT_CRC},
      {"empty", {}, 0, false, false, "", 0},
  };
  for (const CommentCase& c : cases) {
    SCOPED_TRACE(c.label);
    ResetExitCode();
    RawEntry cmt;
    cmt.type = BLOCK_SERVICE;
    cmt.name = bytes_of("CMT");
    cmt.data = c.data;
    cmt.attributes = c.attributes;
    if (c.break_data) {
      cmt.crc_given = true;
      cmt.crc = 0x12345678;
    }
    ArchiveReader reader;
    std::string path = dir_ / (std::string(c.label) + ".zep");
    Bytes bytes = archive_of({entry_block(cmt), stored_file("a", "b")});
    write_file(path, std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(reader.open_and_verify(path.c_str(), nullptr));
    ByteArray text;
    EXPECT_EQ(ReadArchiveComment(reader, text, nullptr), c.expected);
    EXPECT_EQ(std::string(text.data(), text.data() + text.size()), c.text);
    EXPECT_EQ(error_state.exit_code, c.exit_code);
  }
}

}  // namespace
