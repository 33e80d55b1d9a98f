// Extraction across volumes: split entries, naming schemes, missing and
// damaged parts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "archive/archive_reader.h"
#include "archive/format.h"
#include "crypt/crc32.h"
#include "extract/data_pipeline.h"
#include "extract/extraction.h"
#include "extract/options.h"
#include "platform/error_state.h"
#include "support/random_bytes.h"
#include "support/temp_dir.h"
#include "support/test_ops.h"
#include "volume_set.h"

namespace {

using namespace zep;

std::string backslashed(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

void write_bytes(const std::string& path, const Bytes& bytes) {
  write_file(path, std::string(bytes.begin(), bytes.end()));
}

void extract_from(const std::string& dest, const std::string& first_volume, char command = 'X') {
  auto options = std::make_unique<ExtractOptions>();
  options->command = command;
  options->masks.add("*");
  options->archives.add(first_volume.c_str());
  snprintf(options->dest_path, NAME_SIZE, "%s", backslashed(dest).c_str());
  auto context = std::make_unique<ExtractionContext>();
  ExtractListedArchives(*context, *options);
}

// Writes the volumes under the given names, the first with a program stub.
void write_set(const TempDir& dir, const std::vector<Bytes>& volumes, const std::vector<std::string>& names) {
  for (size_t i = 0; i < volumes.size(); i++) write_bytes(dir / names[i], i == 0 ? with_stub(volumes[i]) : volumes[i]);
}

std::string as_text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<std::string> extracting_from(const TestOps& ops) {
  std::vector<std::string> out;
  for (const std::string& line : ops.lines)
    if (line.rfind("Extracting from ", 0) == 0) out.push_back(line.substr(16));
  return out;
}

// The case an independent writer showed (250,000 stored bytes, 100,000 per
// volume, in setup.exe, setup.z00 and setup.z01) and its relatives: both
// naming schemes, the older names under a header announcing the newer, two
// and three volumes, parts ending exactly where a read request ends.
TEST(ExtractionVolumes, SplitFilesComeOutWholeInEveryNamingScheme) {
  struct Case {
    const char* what;
    u16 flags;
    std::vector<std::string> names;
    std::vector<size_t> cuts;
  } cases[] = {
      {"older scheme, three volumes", 0, {"setup.exe", "setup.z00", "setup.z01"}, {100000, 200000}},
      {"newer scheme, three volumes",
       ARCHIVE_NEW_NUMBERING,
       {"setup.part1.exe", "setup.part2.zep", "setup.part3.zep"},
       {100000, 200000}},
      {"newer announced, older on disk",
       ARCHIVE_NEW_NUMBERING,
       {"setup.exe", "setup.z00", "setup.z01"},
       {100000, 200000}},
      {"two volumes", 0, {"setup.exe", "setup.z00"}, {123457}},
      {"parts ending with a read request",
       ARCHIVE_NEW_NUMBERING,
       {"a.part1.zep", "a.part2.zep", "a.part3.zep"},
       {65536, 131072}},
      {"an empty middle part", 0, {"setup.exe", "setup.z00", "setup.z01"}, {100000, 100000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    SplitEntry entry{"big.bin", random_bytes(250000, 12)};
    write_set(dir, split_into_volumes(entry, c.cuts, c.flags), c.names);
    TestOps ops;
    extract_from(dir / "out/", dir / c.names[0]);
    EXPECT_EQ(ops.errors, std::vector<std::string>{});
    EXPECT_EQ(error_state.exit_code, 0);
    EXPECT_EQ(read_file(dir / "out/big.bin"), as_text(entry.data));
    EXPECT_EQ(extracting_from(ops), std::vector<std::string>(c.names.begin() + 1, c.names.end()));
    EXPECT_TRUE(ops.next_volume_questions.empty());
  }
}

// One request that meets the end of a part goes on in the next volume: the
// count covers both parts.
TEST(ExtractionVolumes, OneReadContinuesAcrossTheBoundary) {
  TempDir dir;
  SplitEntry entry{"big.bin", random_bytes(150000, 21)};
  write_set(dir, split_into_volumes(entry, {100000}, 0), {"setup.exe", "setup.z00"});
  TestOps ops;
  ArchiveReader archive;
  ASSERT_TRUE(archive.open_and_verify((dir / "setup.exe").c_str(), nullptr));
  ASSERT_NE(archive.FindBlockOfType(BLOCK_FILE), 0);
  archive.seek(i64(archive.data_position()), os::FROM_BEGIN);
  DataPipeline pipeline;
  pipeline.start_entry(archive, archive.file_head, nullptr);
  pipeline.hide_progress();
  std::vector<uint8_t> buffer(200000);
  EXPECT_EQ(pipeline.read_packed(buffer.data(), 99990), 99990);
  EXPECT_EQ(pipeline.read_packed(buffer.data() + 99990, 32768), 32768);
  EXPECT_EQ(pipeline.read_packed(buffer.data() + 99990 + 32768, 32768), 150000 - 99990 - 32768);
  EXPECT_EQ(pipeline.read_packed(buffer.data(), 32768), 0);
  buffer.resize(150000);
  EXPECT_TRUE(buffer == entry.data);
  EXPECT_TRUE(pipeline.reached_last_part());
  EXPECT_EQ(ops.lines, std::vector<std::string>{"Extracting from setup.z00"});
}

// Volumes that end after their data, with no end block: the split file's
// last part ends the need for volumes, and only the missing end is reported.
TEST(ExtractionVolumes, VolumesWithoutEndBlocksNeedNoFurtherVolume) {
  TempDir dir;
  SplitEntry entry{"big.bin", random_bytes(250000, 12)};
  write_set(dir, split_into_volumes(entry, {100000, 200000}, 0, false), {"setup.exe", "setup.z00", "setup.z01"});
  TestOps ops;
  extract_from(dir / "out/", dir / "setup.exe");
  EXPECT_EQ(ops.errors, std::vector<std::string>{"Unexpected end of archive"});
  EXPECT_TRUE(ops.next_volume_questions.empty());
  EXPECT_EQ(read_file(dir / "out/big.bin"), as_text(entry.data));
}

// A file ending exactly at the end of its volume, the next file in the next
// volume: the end block leads on.
TEST(ExtractionVolumes, FileEndingAtAVolumeBoundaryIsFollowedByTheNext) {
  TempDir dir;
  Bytes first = archive_start(ARCHIVE_VOLUME), second = archive_start(ARCHIVE_VOLUME);
  for (const Bytes& block : {stored_file("one.txt", "first"), end_block(END_NEXT_VOLUME)})
    first.insert(first.end(), block.begin(), block.end());
  for (const Bytes& block : {stored_file("two.txt", "second"), end_block(0)})
    second.insert(second.end(), block.begin(), block.end());
  write_set(dir, {first, second}, {"setup.exe", "setup.z00"});
  TestOps ops;
  extract_from(dir / "out/", dir / "setup.exe");
  EXPECT_EQ(error_state.exit_code, 0);
  EXPECT_EQ(read_file(dir / "out/one.txt"), "first");
  EXPECT_EQ(read_file(dir / "out/two.txt"), "second");
}

// Whatever goes wrong in a switch, a split file never passes as whole: a
// missing volume, a volume of another set, a part whose packed data was damaged.
TEST(ExtractionVolumes, ASplitFileCutShortNeverPassesAsWhole) {
  struct Case {
    const char* what;
    const char* second;               // what lies under the second volume's name: "part", "other", "damaged", "none"
    std::vector<std::string> prompt;  // answers to the prompt
    int exit_code;
    std::vector<std::string> errors;
  } cases[] = {
      {"second volume missing, prompt refused",
       "none",
       {""},
       EXIT_CRC,
       {"The required volume is absent", "CRC failed in b\xC3\xA9g.bin"}},
      {"another set's volume in its place",
       "other",
       {},
       EXIT_CRC,
       {"The required volume is absent", "CRC failed in b\xC3\xA9g.bin"}},
      {"the second part's data damaged",
       "damaged",
       {},
       EXIT_CRC,
       {"Packed data CRC failed in b\xC3\xA9g.bin", "CRC failed in b\xC3\xA9g.bin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The name in the archive's OEM code page: shown in the ANSI one.
    SplitEntry entry{"b\x82g.bin", random_bytes(250000, 7)};
    std::vector<Bytes> volumes = split_into_volumes(entry, {100000, 200000}, 0);
    std::string second = c.second;
    if (second == "other") {
      SplitEntry other{"else.bin", random_bytes(1000, 8)};
      volumes[1] = split_into_volumes(other, {500}, 0)[1];
    } else if (second == "damaged") {
      volumes[1][volumes[1].size() - 5000] ^= 0x40;  // inside the second of three parts
    }
    write_bytes(dir / "setup.exe", with_stub(volumes[0]));
    if (second != "none") write_bytes(dir / "setup.z00", volumes[1]);
    write_bytes(dir / "setup.z01", volumes[2]);
    TestOps ops;
    ops.next_volume_answers = c.prompt;
    extract_from(dir / "out/", dir / "setup.exe");
    EXPECT_EQ(error_state.exit_code, c.exit_code);
    EXPECT_EQ(ops.errors, c.errors);
    EXPECT_FALSE(path_exists(dir / "out/b\xC3\xA9g.bin"));
  }
}

// The prompt: a name typed by the user is tried as typed; a prompt that
// could not be shown (-1) is a Cancel, asked once.
TEST(ExtractionVolumes, ThePromptIsAskedForAMissingVolume) {
  TempDir dir;
  SplitEntry entry{"big.bin", random_bytes(150000, 3)};
  std::vector<Bytes> volumes = split_into_volumes(entry, {100000}, 0);
  write_bytes(dir / "setup.exe", with_stub(volumes[0]));
  mkdir((dir / "elsewhere").c_str(), 0755);
  write_bytes(dir / "elsewhere/renamed.bin", volumes[1]);
  {
    TestOps ops;
    ops.next_volume_answers = {dir / "nowhere.z00", dir / "elsewhere/renamed.bin"};
    extract_from(dir / "out/", dir / "setup.exe");
    EXPECT_EQ(error_state.exit_code, 0);
    EXPECT_EQ(ops.next_volume_questions.size(), 2u);
    EXPECT_EQ(ops.next_volume_questions[0], dir / "setup.z00");
    EXPECT_EQ(read_file(dir / "out/big.bin"), as_text(entry.data));
  }
  {
    TestOps ops;
    ops.next_volume_result = -1;
    extract_from(dir / "again/", dir / "setup.exe");
    EXPECT_EQ(ops.next_volume_questions.size(), 1u);
    EXPECT_TRUE(ops.has_error("The required volume is absent"));
    EXPECT_FALSE(path_exists(dir / "again/big.bin"));
  }
}

// A block of another type with an empty body and a good CRC.
Bytes bare_block(uint8_t type) {
  Bytes b = {0, 0, type, 0, 0, 7, 0};
  uint16_t crc = uint16_t(~crc32_update(0xFFFFFFFF, b.data() + 2, b.size() - 2));
  b[0] = uint8_t(crc), b[1] = uint8_t(crc >> 8);
  return b;
}

Bytes authenticity_record() {
  RawEntry e;
  e.type = BLOCK_SERVICE;
  e.name = bytes_of(SERVICE_AUTHENTICITY);
  return entry_block(e);
}

// An authenticity record ends the extraction at the next file in its volume;
// when none follows there, the next volume starts afresh.
TEST(ExtractionVolumes, AnAuthenticityRecordEndsItsVolume) {
  const Bytes markers[] = {authenticity_record(), bare_block(BLOCK_OLD_AUTHENTICITY), bare_block(BLOCK_OLD_SIGNATURE)};
  for (const Bytes& marker : markers) {
    for (bool file_after : {true, false}) {
      SCOPED_TRACE(std::to_string(marker[2]) + (file_after ? ", a file after it" : ", the volume ends"));
      TempDir dir;
      Bytes first = archive_start(ARCHIVE_VOLUME), second = archive_start(ARCHIVE_VOLUME);
      std::vector<Bytes> blocks = {stored_file("before.txt", "1"), marker};
      if (file_after) blocks.push_back(stored_file("after.txt", "2"));
      blocks.push_back(end_block(END_NEXT_VOLUME));
      for (const Bytes& block : blocks) first.insert(first.end(), block.begin(), block.end());
      for (const Bytes& block : {stored_file("next.txt", "3"), end_block(0)})
        second.insert(second.end(), block.begin(), block.end());
      write_set(dir, {first, second}, {"setup.exe", "setup.z00"});
      TestOps ops;
      extract_from(dir / "out/", dir / "setup.exe");
      EXPECT_EQ(read_file(dir / "out/before.txt"), "1");
      EXPECT_FALSE(path_exists(dir / "out/after.txt"));
      EXPECT_EQ(path_exists(dir / "out/next.txt"), !file_after);
      EXPECT_EQ(error_state.exit_code, 0);
    }
  }
}

// A next volume that is no archive ends the run: exit code 2.
TEST(ExtractionVolumesDeathTest, NextVolumeThatIsNoArchiveEndsTheRun) {
  TempDir dir;
  SplitEntry entry{"big.bin", random_bytes(150000, 4)};
  std::vector<Bytes> volumes = split_into_volumes(entry, {100000}, 0);
  write_bytes(dir / "setup.exe", with_stub(volumes[0]));
  write_file(dir / "setup.z00", std::string(2000, 'x'));
  EXPECT_EXIT(
      {
        TestOps ops;
        extract_from(dir / "out/", dir / "setup.exe");
      },
      testing::ExitedWithCode(EXIT_FATAL), "");
}

// Cancel in the installer's next-volume prompt requests a stop: the run ends
// with the user-break code at once, and the cut file is deleted rather than
// judged as damage.
TEST(ExtractionVolumesDeathTest, CancelInThePromptEndsTheRunAsAUserBreak) {
  struct CancellingOps : TestOps {
    int ask_next_volume(char*) override {
      break_state = 1;
      return 0;
    }
  };
  TempDir dir;
  SplitEntry entry{"big.bin", random_bytes(150000, 5)};
  write_bytes(dir / "setup.exe", with_stub(split_into_volumes(entry, {100000}, 0)[0]));
  EXPECT_EXIT(
      {
        CancellingOps ops;
        extract_from(dir / "out/", dir / "setup.exe");
      },
      testing::ExitedWithCode(EXIT_USER_BREAK), "");
  EXPECT_FALSE(path_exists(dir / "out/big.bin"));
}

}  // namespace
