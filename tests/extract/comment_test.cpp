// The archive comment and the data of service records.
#include "extract/comment.h"

#include <gtest/gtest.h>

#include "../archive/raw_archive.h"
#include "archive/archive_reader.h"
#include "archive/format.h"
#include "crypt/crc32.h"
#include "pack/archive_writer.h"
#include "platform/error_state.h"
#include "platform/file.h"
#include "support/random_bytes.h"
#include "support/temp_dir.h"
#include "support/test_ops.h"

namespace {

using namespace zep;

// A "CMT" record holding data, with fields changed by adjust.
template <class Adjust>
Bytes comment_archive(const std::string& data, Adjust adjust) {
  // Starts from RawEntry's defaults with the service type, the comment name and the data set.
  // adjust then changes one field before the block is framed into a whole archive.
  RawEntry e;
  e.type = BLOCK_SERVICE;
  e.name = bytes_of(SERVICE_COMMENT);
  e.data = bytes_of(data);
  adjust(e);
  return archive_of({entry_block(e)});
}

struct CommentRead {
  bool found;
  std::string text;
  bool terminated;
};

// Opens path as an archive and reads its comment into a ByteArray. Returns the text as a string,
// together with whether a zero follows the last byte.
CommentRead read_comment(const std::string& path) {
  ArchiveReader archive;
  EXPECT_TRUE(archive.open_and_verify(path.c_str(), nullptr));
  ByteArray text;
  bool found = ReadArchiveComment(archive, text, nullptr);
  std::string out(reinterpret_cast<const char*>(text.data()), text.size());
  // Reads one past the last byte, so a non-empty result must carry a trailing zero for callers
  // that use it as a C string; an empty result is not read past.
  bool terminated = text.size() == 0 || text.data()[text.size()] == 0;
  return {found, out, terminated};
}

// Raw records: what is read, and the exit code left behind. Every failure
// leaves no text at all.
TEST(ArchiveComment, RecordsAreReadOrCountAsAbsent) {
  auto none = [](RawEntry&) {};
  // attributes = 1 marks the data as UTF-16. The twelve bytes are six little-endian units ending
  // in U+00E9, and they come back as UTF-8, where é is C3 A9. A wrong data CRC, or fewer bytes
  // than the declared unpacked size (5 against 9), leaves EXIT_CRC. No password, an unknown
  // version or method, empty data, or an unpacked size that needs the high word all count as
  // absent with exit code 0.
  struct Case {
    const char* what;
    Bytes archive;
    bool found;
    std::string text;
    int exit_code;
  } cases[] = {
      {"stored text", comment_archive("Title=Demo", none), true, "Title=Demo", 0},
      {"UTF-16 text", comment_archive(std::string("T\0i\0t\0l\0e\0\xE9\0", 12), [](RawEntry& e) { e.attributes = 1; }),
       true, "Title\xC3\xA9", 0},
      {"damaged data CRC", comment_archive("Title=Demo", [](RawEntry& e) { e.crc_given = true, e.crc = 1234; }), false,
       "", EXIT_CRC},
      {"encrypted, no password known",
       comment_archive(std::string(16, 'x'), [](RawEntry& e) { e.flags |= ENTRY_ENCRYPTED; }), false, "", 0},
      {"unknown version", comment_archive("Title", [](RawEntry& e) { e.version = 40; }), false, "", 0},
      {"unknown method", comment_archive("Title", [](RawEntry& e) { e.method = 0x36; }), false, "", 0},
      {"empty", comment_archive("", none), false, "", 0},
      {"unpacked size beyond 4 GB",
       comment_archive("Title", [](RawEntry& e) { e.flags |= ENTRY_LARGE, e.unp_high = 1; }), false, "", 0},
      {"fewer bytes than declared", comment_archive("Title", [](RawEntry& e) { e.unp_size = 9; }), false, "", EXIT_CRC},
  };
  // Each case writes its archive into a fresh folder, so nothing from an earlier case is read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / "c.zep", std::string(c.archive.begin(), c.archive.end()));
    TestOps ops;
    CommentRead read = read_comment(dir / "c.zep");
    EXPECT_EQ(read.found, c.found);
    EXPECT_EQ(read.text, c.text);
    EXPECT_TRUE(read.terminated);
    EXPECT_EQ(error_state.exit_code, c.exit_code);
    // No case reports an error line, not even the two that set EXIT_CRC.
    EXPECT_EQ(ops.errors, std::vector<std::string>{});
  }
}

// Comments written by zep: compressed when they shrink, of any size.
TEST(ArchiveComment, CompressedCommentsOfAnySizeAreReadWhole) {
  std::string script;
  // Appends numbered lines until the script reaches 200 KiB, repetitive enough to shrink at the
  // levels used below.
  for (int i = 0; script.size() < 200 * 1024; i++) script += "Shortcut=D, \"program" + std::to_string(i) + ".exe\"\n";
  // 70000 seeded random bytes do not shrink when compressed, so this comment is written stored.
  std::vector<uint8_t> noise = random_bytes(70000, 5);
  struct Case {
    const char* what;
    std::string text;
    int level;
    bool utf16;
  } cases[] = {
      {"200 KB script, compressed", script, 3, false},
      {"200 KB script, compressed UTF-16", script, 5, true},
      {"incompressible text, stored", std::string(noise.begin(), noise.end()), 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    TestOps ops;
    {
      // Scoped so that the writer finishes and the file is closed before read_comment opens it.
      File out;
      ASSERT_TRUE(out.create((dir / "c.zep").c_str(), nullptr));
      pack::WriterOptions options;
      options.level = c.level;
      pack::ArchiveWriter writer(out, options);
      writer.add_comment(c.text, c.utf16);
      writer.finish();
      out.close();
    }
    CommentRead read = read_comment(dir / "c.zep");
    EXPECT_TRUE(read.found);
    // Compared with EXPECT_TRUE so that a failure prints only the two sizes, not strings of 200
    // KB.
    EXPECT_TRUE(read.text == c.text) << read.text.size() << " bytes read of " << c.text.size();
    EXPECT_TRUE(read.terminated);
    EXPECT_EQ(error_state.exit_code, 0);
  }
}

// Encrypted records are read with the password given (the extraction's),
// whatever the archive reader holds, and are absent without one.
TEST(ServiceData, EncryptedRecordsNeedThePasswordGiven) {
  TempDir dir;
  TestOps ops;
  const std::vector<uint8_t> contents = {'s', 't', 'r', 'e', 'a', 'm'};
  {
    File out;
    ASSERT_TRUE(out.create((dir / "e.zep").c_str(), nullptr));
    pack::WriterOptions options;
    options.password = "secret";
    pack::ArchiveWriter writer(out, options);
    writer.add_service(SERVICE_STREAM, {':', 0, 's', 0}, contents);
    writer.finish();
    out.close();
  }
  // The same archive with the right password, with none, and with a wrong one.
  for (const char* password : {"secret", "", "wrong"}) {
    SCOPED_TRACE(password);
    ArchiveReader archive;
    ASSERT_TRUE(archive.open_and_verify((dir / "e.zep").c_str(), nullptr));
    // The record is present in every case, so a false return below comes from the password and not
    // from a missing record.
    ASSERT_NE(archive.FindServiceRecord(SERVICE_STREAM), 0);
    // error_state is process-wide; it is reset here so that the EXIT_CRC left by one password is
    // not seen with the next.
    ResetExitCode();
    ByteArray data;
    bool read = ReadServiceData(archive, &data, nullptr, password);
    bool right = std::string(password) == "secret";
    EXPECT_EQ(read, right);
    EXPECT_EQ(std::vector<uint8_t>(data.data(), data.data() + data.size()), right ? contents : std::vector<uint8_t>{});
    // Only the wrong password sets EXIT_CRC; with an empty one the record just counts as absent
    // and the code stays 0.
    EXPECT_EQ(error_state.exit_code, std::string(password) == "wrong" ? EXIT_CRC : 0);
  }
}

}  // namespace
