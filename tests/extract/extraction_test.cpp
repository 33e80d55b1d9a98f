/*
 * Tests ExtractListedArchives end to end. Each test builds an archive from raw blocks (stored
 * files, folders, hand-made entries) and writes it to a temporary folder. It then extracts into a
 * destination written with backslashes and checks the files on disk, error_state.exit_code, and
 * the errors and questions that TestOps records. Cases cover names kept under the destination, CRC
 * and size checks, names too long, existing files and folders under each replace answer, masks,
 * restored time and attributes, links in and above the destination, and volumes found by their
 * wide name.
 */
#include "extract/extraction.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "../archive/raw_archive.h"
#include "archive/format.h"
#include "extract/options.h"
#include "platform/charset.h"
#include "platform/error_state.h"
#include "support/links.h"
#include "support/temp_dir.h"
#include "support/test_ops.h"

namespace {

// The core's separator.
std::string backslashed(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

class ExtractionTest : public ::testing::Test {
 protected:
  // Extracts an archive made of the given blocks into the test's folder "out".
  void extract(const std::vector<Bytes>& blocks, const char* mask = "*") {
    Bytes bytes = archive_of(blocks);
    std::string archive = dir_ / "test.zep";
    write_file(archive, std::string(bytes.begin(), bytes.end()));
    run(archive, mask);
  }

  // Like extract, but for archive bytes built by hand, such as an archive cut short.
  void extract_bytes(const Bytes& bytes) {
    std::string archive = dir_ / "test.zep";
    write_file(archive, std::string(bytes.begin(), bytes.end()));
    run(archive);
  }

  // Builds options for one archive and mask, with dest_path set to out_ in the core's separators;
  // snprintf cuts the path to NAME_SIZE - 1 characters. processed_ keeps the context's count of
  // processed entries for the test to check.
  void run(const std::string& archive, const char* mask = "*") {
    auto options = std::make_unique<ExtractOptions>();
    options->masks.add(mask);
    options->archives.add(archive.c_str());
    snprintf(options->dest_path, NAME_SIZE, "%s", backslashed(out_).c_str());
    auto context = std::make_unique<ExtractionContext>();
    ExtractListedArchives(*context, *options);
    processed_ = context->entries_processed;
  }

  std::string out(const std::string& name) const { return out_ + name; }

  TempDir dir_;
  TestOps ops_;
  // Declared after dir_ so the folder exists when its name is taken. The trailing slash lets
  // out(name) simply append.
  std::string out_ = dir_ / "out/";
  unsigned processed_ = 0;
};

TEST_F(ExtractionTest, StoredFilesAndFoldersAreExtractedWithTheirTree) {
  // Four entries, and each is counted in processed_, including the folder and the empty file. The
  // folder's line is printed first.
  extract({folder("docs"), stored_file("docs/a.txt", "alpha"), stored_file("empty.txt", ""),
           stored_file("deep/er/b.txt", "beta")});
  EXPECT_EQ(read_file(out("docs/a.txt")), "alpha");
  EXPECT_EQ(read_file(out("deep/er/b.txt")), "beta");
  EXPECT_TRUE(path_exists(out("empty.txt")));
  EXPECT_EQ(processed_, 4u);
  EXPECT_EQ(error_state.exit_code, 0);
  EXPECT_EQ(ops_.lines[0], "Extracting docs");
}

TEST_F(ExtractionTest, NamesCannotLeaveTheDestination) {
  // Each name tries to climb out or to be absolute. The leading .. parts, the drive, the
  // \\server\share prefix and the root are dropped, and a/../../ collapses past a. Every file
  // therefore lands directly under out, or under out/abs.
  extract({stored_file("..\\..\\evil1.txt", "1"), stored_file("C:\\abs\\evil2.txt", "2"),
           stored_file("\\\\server\\share\\evil3.txt", "3"), stored_file("a/../../evil4.txt", "4"),
           stored_file("/rooted.txt", "5")});
  EXPECT_EQ(read_file(out("evil1.txt")), "1");
  EXPECT_EQ(read_file(out("abs/evil2.txt")), "2");
  EXPECT_EQ(read_file(out("evil3.txt")), "3");
  EXPECT_EQ(read_file(out("evil4.txt")), "4");
  EXPECT_EQ(read_file(out("rooted.txt")), "5");
  // Nothing may appear in the test folder above out.
  EXPECT_FALSE(path_exists(dir_ / "evil1.txt"));
  EXPECT_FALSE(path_exists(dir_ / "evil4.txt"));
}

TEST_F(ExtractionTest, CrcMismatchDeletesTheOutputAndKeepsTheOthers) {
  RawEntry bad;
  bad.name = bytes_of("bad.txt");
  bad.data = bytes_of("damaged");
  bad.crc_given = true;
  bad.crc = 0xDEADBEEF;
  // The damaged entry lies between two good ones, so extraction must go on after the failure.
  extract({stored_file("a.txt", "a"), entry_block(bad), stored_file("c.txt", "c")});
  EXPECT_FALSE(path_exists(out("bad.txt")));
  EXPECT_EQ(read_file(out("a.txt")), "a");
  EXPECT_EQ(read_file(out("c.txt")), "c");
  EXPECT_EQ(error_state.exit_code, EXIT_CRC);
  EXPECT_TRUE(ops_.has_error("CRC failed in bad.txt"));
}

TEST_F(ExtractionTest, DeclaredSizeMustMatchTheBytesProduced) {
  // A declared size larger than the data fails even though the CRC matches, while 0xFFFFFFFF skips
  // the size check. In every case next.txt is still extracted.
  struct Case {
    const char* label;
    uint32_t declared;
    int exit_code;
    bool kept;
  } cases[] = {
      {"matching", 10, 0, true},
      // The CRC is that of the ten bytes present, so only the size tells.
      {"more than the data holds", 1000, EXIT_CRC, false},
      {"unknown, from a stream", 0xFFFFFFFF, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case uses its own folder and TestOps, not the fixture's.
    TempDir dir;
    TestOps ops;
    RawEntry e;
    e.name = bytes_of("sized.txt");
    e.data = bytes_of("ten bytes!");
    e.unp_size = c.declared;
    Bytes bytes = archive_of({entry_block(e), stored_file("next.txt", "n")});
    std::string archive = dir / "t.zep", out = dir / "out/";
    write_file(archive, std::string(bytes.begin(), bytes.end()));
    auto options = std::make_unique<ExtractOptions>();
    options->masks.add("*");
    options->archives.add(archive.c_str());
    snprintf(options->dest_path, NAME_SIZE, "%s", backslashed(out).c_str());
    auto context = std::make_unique<ExtractionContext>();
    ExtractListedArchives(*context, *options);
    EXPECT_EQ(error_state.exit_code, c.exit_code) << (ops.errors.empty() ? "" : ops.errors[0]);
    EXPECT_EQ(path_exists(out + "sized.txt"), c.kept);
    if (c.kept) {
      EXPECT_EQ(read_file(out + "sized.txt"), "ten bytes!");
    } else {
      EXPECT_TRUE(ops.has_error("CRC failed in sized.txt"));
    }
    EXPECT_EQ(read_file(out + "next.txt"), "n");
  }
}

TEST_F(ExtractionTest, NameTooLongForTheDestinationIsACreateError) {
  // Whole 10-character parts "folder678\" are added until the folders reach NAME_SIZE - 40. The
  // full name then stays below NAME_SIZE but cannot fit once the destination path is put in front.
  std::string folders;
  while (folders.size() < NAME_SIZE - 40) folders += "folder678\\";
  for (const bool is_folder : {false, true}) {
    SCOPED_TRACE(is_folder ? "folder" : "file");
    TempDir dir;
    TestOps ops;
    std::string name = folders + "longname.txt.exe";
    ASSERT_LT(name.size(), size_t(NAME_SIZE));  // the name alone is whole; with the destination it is not
    Bytes bytes = archive_of({is_folder ? folder(name) : stored_file(name, "x"), stored_file("short.txt", "s")});
    std::string archive = dir / "t.zep", out = dir / "out/";
    write_file(archive, std::string(bytes.begin(), bytes.end()));
    auto options = std::make_unique<ExtractOptions>();
    options->masks.add("*");
    options->archives.add(archive.c_str());
    snprintf(options->dest_path, NAME_SIZE, "%s", backslashed(out).c_str());
    auto context = std::make_unique<ExtractionContext>();
    ExtractListedArchives(*context, *options);
    EXPECT_EQ(error_state.exit_code, EXIT_CREATE);
    ASSERT_EQ(ops.errors.size(), 1u);
    std::string report = std::string(is_folder ? "Cannot create folder " : "Cannot create ") + backslashed(out);
    // rfind(report, 0) == 0 tests for a prefix: the report names the full path, which must start
    // with the destination.
    EXPECT_EQ(ops.errors[0].rfind(report, 0), 0u) << ops.errors[0];
    EXPECT_EQ(read_file(out + "short.txt"), "s");
    // No shortened form of the long name may be created anywhere under out.
    for (const auto& item : std::filesystem::recursive_directory_iterator(out))
      EXPECT_EQ(item.path().filename().string().find("longna"), std::string::npos) << item.path();
  }
}

TEST_F(ExtractionTest, FileWithoutAUsableNameIsDamage) {
  // An archive start, all of a.txt, then the first 20 bytes of b.txt's block, so reading stops
  // inside a header after a.txt is written.
  Bytes cut = archive_start();
  Bytes first = stored_file("a.txt", "a"), second = stored_file("b.txt", "b");
  cut.insert(cut.end(), first.begin(), first.end());
  cut.insert(cut.end(), second.begin(), second.begin() + 20);  // ends inside b's header
  struct Case {
    const char* label;
    Bytes bytes;
    const char* error;
  } cases[] = {
      {"name that leaves nothing", archive_of({stored_file("..\\", "x"), first}),
       "The file \"..\\\" header is corrupt"},
      {"header cut short", cut, "Unexpected end of archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The fixture's ops_ and the global exit code outlive one case, so both are cleared before
    // each.
    ResetExitCode();
    ops_.errors.clear();
    extract_bytes(c.bytes);
    EXPECT_EQ(error_state.exit_code, EXIT_CRC);
    EXPECT_TRUE(ops_.has_error(c.error)) << (ops_.errors.empty() ? "" : ops_.errors[0]);
    // In both cases the intact a.txt is still extracted, whether it lies before or after the
    // damage.
    EXPECT_EQ(read_file(out("a.txt")), "a");
  }
}

TEST_F(ExtractionTest, FolderNamingTheDestinationItselfIsLeftAlone) {
  // The installer extracts into the current folder: an empty destination.
  mkdir(out("").c_str(), 0755);
  std::string archive = dir_ / "t.zep";
  Bytes bytes = archive_of({folder(".."), stored_file("a.txt", "a")});
  write_file(archive, std::string(bytes.begin(), bytes.end()));
  std::string previous = std::filesystem::current_path();
  // Runs from inside out with no dest_path set, so the destination is the empty current folder and
  // the entry ".." names that folder.
  std::filesystem::current_path(out(""));
  auto options = std::make_unique<ExtractOptions>();
  options->masks.add("*");
  options->archives.add(archive.c_str());
  auto context = std::make_unique<ExtractionContext>();
  ExtractListedArchives(*context, *options);
  // Restores the working folder before checking, so later tests do not run inside this test's
  // temporary folder.
  std::filesystem::current_path(previous);
  EXPECT_EQ(error_state.exit_code, 0) << (ops_.errors.empty() ? "" : ops_.errors[0]);
  EXPECT_EQ(read_file(out("a.txt")), "a");
}

TEST_F(ExtractionTest, UnknownMethodIsSkippedWithAWarning) {
  RawEntry odd;
  odd.name = bytes_of("odd.bin");
  odd.version = 15;
  odd.method = 0x33;
  odd.data = bytes_of("xyz");
  // An entry the extractor cannot unpack is skipped with EXIT_WARNING, and ok.txt after it is
  // still extracted.
  extract({entry_block(odd), stored_file("ok.txt", "ok")});
  EXPECT_FALSE(path_exists(out("odd.bin")));
  EXPECT_EQ(read_file(out("ok.txt")), "ok");
  EXPECT_EQ(error_state.exit_code, EXIT_WARNING);
  EXPECT_TRUE(ops_.has_error("Unknown method in odd.bin"));
}

TEST_F(ExtractionTest, FileWhereAFolderStandsCannotBeCreated) {
  mkdir(out("").c_str(), 0755);
  mkdir(out("taken").c_str(), 0755);
  // Even REPLACE cannot put a file where a folder stands; the result is EXIT_CREATE and a report
  // naming the full path.
  ops_.replace_answer = ReplaceAnswer::REPLACE;
  extract({stored_file("taken", "x")});
  EXPECT_EQ(error_state.exit_code, EXIT_CREATE);
  EXPECT_TRUE(ops_.has_error("Cannot create " + backslashed(out("taken"))));
}

TEST_F(ExtractionTest, ExistingFolderKeepsWorking) {
  mkdir(out("").c_str(), 0755);
  mkdir(out("docs").c_str(), 0755);
  // A folder entry for a folder that already exists is not an error, and files still go into it.
  extract({folder("docs"), stored_file("docs/a.txt", "a")});
  EXPECT_EQ(error_state.exit_code, 0);
  EXPECT_EQ(read_file(out("docs/a.txt")), "a");
}

TEST_F(ExtractionTest, ReplaceAnswersDecideAboutExistingFiles) {
  struct Case {
    ReplaceAnswer answer;
    const char* rename_to;
    const char* old_content;   // what a.txt holds afterwards
    const char* renamed_path;  // where the new file went, if elsewhere
  } cases[] = {
      {ReplaceAnswer::SKIP, "", "old", nullptr},
      {ReplaceAnswer::REPLACE, "", "new", nullptr},
      {ReplaceAnswer::RENAME, "b.txt", "old", "b.txt"},
      {ReplaceAnswer::RENAME, "sub\\c.txt", "old", "sub/c.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.answer));
    TempDir dir;
    std::string out = dir / "out/";
    mkdir(out.c_str(), 0755);
    mkdir((out + "sub").c_str(), 0755);
    write_file(out + "a.txt", "old");
    chmod((out + "a.txt").c_str(), 0444);  // replacing must work on a read-only file too
    TestOps ops;
    ops.replace_answer = c.answer;
    // A typed name with a folder part replaces the whole name.
    bool has_folder = std::string(c.rename_to).find('\\') != std::string::npos;
    // A name without a folder part is taken as typed and placed beside a.txt.
    ops.rename_to = has_folder ? backslashed(out) + c.rename_to : c.rename_to;
    Bytes bytes = archive_of({stored_file("a.txt", "new")});
    std::string archive = dir / "t.zep";
    write_file(archive, std::string(bytes.begin(), bytes.end()));
    auto options = std::make_unique<ExtractOptions>();
    options->masks.add("*");
    options->archives.add(archive.c_str());
    snprintf(options->dest_path, NAME_SIZE, "%s", out.c_str());
    auto context = std::make_unique<ExtractionContext>();
    ExtractListedArchives(*context, *options);
    // Exactly one question is asked per case: the existing a.txt is the only clash.
    EXPECT_EQ(ops.replace_questions, 1);
    EXPECT_EQ(read_file(out + "a.txt"), c.old_content);
    if (c.renamed_path) {
      EXPECT_EQ(read_file(out + c.renamed_path), "new");
    }
  }
}

TEST_F(ExtractionTest, MasksSelectEntriesAndSkipTheArchiversTemporaryFiles) {
  extract({stored_file("docs/a.txt", "a"), stored_file("docs/b.bin", "b"), stored_file("docs/__zep_1.tmp", "t")},
          "docs\\*.txt");
  EXPECT_TRUE(path_exists(out("docs/a.txt")));
  EXPECT_FALSE(path_exists(out("docs/b.bin")));
  EXPECT_FALSE(path_exists(out("docs/__zep_1.tmp")));
}

TEST_F(ExtractionTest, NothingProcessedIsAWarning) {
  // No entry matches *.none, so nothing is processed and the run ends with EXIT_WARNING.
  extract({stored_file("a.txt", "a")}, "*.none");
  EXPECT_EQ(processed_, 0u);
  EXPECT_EQ(error_state.exit_code, EXIT_WARNING);
}

TEST_F(ExtractionTest, MissingArchiveIsAnOpenError) {
  // A missing archive gives EXIT_OPEN and at least one reported error.
  run(dir_ / "missing.zep");
  EXPECT_EQ(error_state.exit_code, EXIT_OPEN);
  EXPECT_FALSE(ops_.errors.empty());
}

TEST_F(ExtractionTest, NotAnArchiveWarnsOnlyForZepNames) {
  write_file(dir_ / "junk.zep", std::string(300, 'j'));
  // 300 bytes of 'j' cannot be an archive. Under this .zep name the result is a warning exit code
  // with no error line.
  run(dir_ / "junk.zep");
  EXPECT_EQ(error_state.exit_code, EXIT_WARNING);
  EXPECT_TRUE(ops_.errors.empty());
}

TEST_F(ExtractionTest, ModificationTimeAndReadOnlyAttributeAreRestored) {
  RawEntry e;
  e.name = bytes_of("ro.txt");
  e.data = bytes_of("keep");
  e.attributes = 0x21;
  e.dos_time = 0x00210000;  // 1980-01-01 00:00:00, local time
  // The DOS time is local time. With TZ set to UTC, 1980-01-01 00:00:00 is 3652 days after the
  // epoch (ten years plus the leap days of 1972 and 1976), and 3652 × 86400 = 315532800 seconds.
  setenv("TZ", "UTC", 1);
  tzset();
  extract({entry_block(e)});
  struct stat st;
  ASSERT_EQ(stat(out("ro.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 315532800);
  // These attributes must leave the extracted file without the owner's write bit.
  EXPECT_FALSE(st.st_mode & S_IWUSR);
}

// Extracts every entry of archive, given by its narrow and wide name, into dest.
void extract_into(const std::string& dest, const std::string& archive, const wchar* wide_archive = nullptr) {
  auto options = std::make_unique<ExtractOptions>();
  options->masks.add("*");
  // The wide name stays null unless the caller passes one.
  options->archives.add(archive.c_str(), wide_archive);
  snprintf(options->dest_path, NAME_SIZE, "%s", backslashed(dest).c_str());
  auto context = std::make_unique<ExtractionContext>();
  ExtractListedArchives(*context, *options);
}

void write_archive(const std::string& path, const Bytes& bytes) {
  write_file(path, std::string(bytes.begin(), bytes.end()));
}

// What a folder holds: every name below it with its kind or content, and
// the mode and time of files, so that a test sees any change.
std::string listing(const std::string& folder) {
  std::string out;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return "(missing)";
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name, path = folder + "/" + name;
    struct stat st;
    // lstat describes a link itself, not what it leads to. Names that vanish, or that lstat cannot
    // read, are skipped.
    if (name == "." || name == ".." || lstat(path.c_str(), &st) != 0) continue;
    // Folders recurse inside braces and files add their content. Every name adds its permission
    // bits and mtime, so any write, chmod or time change alters the string.
    out += name + (S_ISDIR(st.st_mode) ? "/{" + listing(path) + "}" : "=" + read_file(path)) + " mode " +
           std::to_string(st.st_mode & 07777) + " time " + std::to_string(st.st_mtime) + "; ";
  }
  closedir(dir);
  return out;
}

bool is_link(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Links already in the destination: the last part of a name is never
// followed, and no link below the destination is gone through.
TEST(ExtractionLinks, NothingIsWrittenThroughALinkInTheDestination) {
  const ReplaceAnswer REPLACE = ReplaceAnswer::REPLACE, SKIP = ReplaceAnswer::SKIP;
  // A folder link met on the way to an entry makes that entry a create error. A folder entry with
  // REPLACE swaps the link for a real folder; with SKIP the link stays, and both the folder and
  // the file below it fail. A file link is replaced by the file with REPLACE, whether its target
  // exists or not. With SKIP the only entry is skipped, so nothing is extracted and the result is
  // EXIT_WARNING.
  struct Case {
    const char* link;    // in the destination
    const char* target;  // what it leads to: the folder "outside" beside the destination, or a name in it
    std::vector<Bytes> entries;
    ReplaceAnswer answer;
    int exit_code;
    std::vector<std::string> errors;  // what cannot be created, below the destination
    const char* result;               // "name=content" of a file in the destination; null: the link stays
  } cases[] = {
      // Folder links on the way.
      {"a", "outside", {stored_file("a\\x", "new")}, REPLACE, EXIT_CREATE, {"a\\x"}, nullptr},
      {"a", "outside", {folder("a\\b")}, REPLACE, EXIT_CREATE, {"folder a\\b"}, nullptr},
      // Folder links in the place of a folder or a file.
      {"a", "outside", {folder("a"), stored_file("a\\x", "new")}, REPLACE, 0, {}, "a/x=new"},
      {"a", "outside", {folder("a"), stored_file("a\\x", "new")}, SKIP, EXIT_CREATE, {"folder a", "a\\x"}, nullptr},
      {"a", "outside", {stored_file("a", "new")}, REPLACE, 0, {}, "a=new"},
      // File links, leading somewhere or nowhere; skipping the only entry extracts nothing.
      {"v.txt", "outside/t.txt", {stored_file("v.txt", "new")}, REPLACE, 0, {}, "v.txt=new"},
      {"v.txt", "outside/t.txt", {stored_file("v.txt", "new")}, SKIP, EXIT_WARNING, {}, nullptr},
      {"v.txt", "outside/none.txt", {stored_file("v.txt", "new")}, REPLACE, 0, {}, "v.txt=new"},
      {"v.txt", "outside/none.txt", {stored_file("v.txt", "new")}, SKIP, EXIT_WARNING, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.link) + " -> " + c.target + (c.answer == REPLACE ? ", replace" : ", skip"));
    TempDir dir;
    std::string out = dir / "out/", outside = dir / "outside";
    mkdir(out.c_str(), 0755);
    mkdir(outside.c_str(), 0755);
    write_file(outside + "/t.txt", "target");
    // t.txt is read-only and dated 1000000000 seconds, so a write through a link would change its
    // content, mode or time in the listing.
    chmod((outside + "/t.txt").c_str(), 0444);
    const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, (outside + "/t.txt").c_str(), old_times, 0);
    // The last argument tells make_link whether the target is a folder.
    ASSERT_TRUE(make_link(out + c.link, dir / c.target, std::string(c.target) == "outside"));
    const std::string before = listing(outside);

    TestOps ops;
    ops.replace_answer = c.answer;
    write_archive(dir / "t.zep", archive_of(c.entries));
    extract_into(out, dir / "t.zep");

    EXPECT_EQ(listing(outside), before);
    EXPECT_EQ(error_state.exit_code, c.exit_code);
    std::vector<std::string> expected_errors;
    // An expected name such as "folder a\b" becomes "Cannot create folder " + destination + "a\b";
    // substr(7) drops the "folder " prefix.
    for (const std::string& name : c.errors) {
      bool is_folder = name.rfind("folder ", 0) == 0;
      expected_errors.push_back(std::string("Cannot create ") + (is_folder ? "folder " : "") + backslashed(out) +
                                name.substr(is_folder ? 7 : 0));
    }
    EXPECT_EQ(ops.errors, expected_errors);
    // When an entry replaced the link, the name is now a real file or folder; otherwise the link
    // must still be there.
    EXPECT_EQ(is_link(out + c.link), !c.result);
    if (c.result) {
      std::string result = c.result;
      size_t equals = result.find('=');
      EXPECT_EQ(read_file(out + result.substr(0, equals)), result.substr(equals + 1));
    }
  }
}

// Links at or above the destination folder are the user's choice.
TEST(ExtractionLinks, LinksAtOrAboveTheDestinationAreGoneThrough) {
  struct Case {
    const char* link;   // made in the test folder, leading to "real"
    const char* dest;   // below the test folder
    const char* lands;  // where a.txt lands, below the test folder
  } cases[] = {
      {"linked", "linked/", "real/docs/a.txt"},
      {"up", "up/out/", "real/out/docs/a.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dest);
    TempDir dir;
    mkdir((dir / "real").c_str(), 0755);
    // The link leads to the folder real, and dest is either the link itself or lies under it, so
    // a.txt must arrive inside real.
    ASSERT_TRUE(make_link(dir / c.link, dir / "real", true));
    mkdir((dir / c.dest).c_str(), 0755);
    TestOps ops;
    write_archive(dir / "t.zep", archive_of({folder("docs"), stored_file("docs\\a.txt", "alpha")}));
    extract_into(dir / c.dest, dir / "t.zep");
    EXPECT_EQ(error_state.exit_code, 0);
    EXPECT_EQ(read_file(dir / c.lands), "alpha");
  }
}

// One volume: its archive header, one entry and the end block.
Bytes volume(u16 flags, const Bytes& entry, u16 end_flags) {
  Bytes out = archive_start(flags);
  // The end block carries end_flags. END_NEXT_VOLUME in the first volume makes extraction continue
  // into the next one.
  for (const Bytes& block : {entry, end_block(end_flags)}) out.insert(out.end(), block.begin(), block.end());
  return out;
}

// The ANSI name of a volume in a folder the code page lacks holds '?' there,
// as Windows gives it: the next volume is found by the wide name.
TEST(ExtractionVolumes, NextVolumesAreFoundByTheWideName) {
  using namespace zep;
  // part1 → part2 with the new numbering flag, and setup.exe → setup.z00 without it.
  struct Case {
    u16 flags;
    const char* first;
    const char* next;
  } cases[] = {
      {ARCHIVE_VOLUME | ARCHIVE_NEW_NUMBERING, "set.part1.zep", "set.part2.zep"},
      {ARCHIVE_VOLUME, "setup.exe", "setup.z00"},
  };
  // A folder name of non-ASCII UTF-8 bytes, so the narrow form of the path loses characters.
  const std::string folder = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    TempDir dir;
    mkdir((dir / folder).c_str(), 0755);
    write_archive(dir / folder + "/" + c.first, volume(c.flags, stored_file("one.txt", "1"), END_NEXT_VOLUME));
    write_archive(dir / folder + "/" + c.next, volume(c.flags, stored_file("two.txt", "2"), 0));

    wchar wide[NAME_SIZE];
    ASSERT_TRUE(to_wide((dir / folder + "\\" + c.first).c_str(), wide, NAME_SIZE));
    TestOps ops;
    // The narrow path has '?' in place of the folder's characters and uses the core's separator.
    // Only the wide name leads to the real folder and to the next volume beside it.
    extract_into(dir / "out/", dir / "??? ????\\" + c.first, wide);
    EXPECT_EQ(error_state.exit_code, 0);
    EXPECT_EQ(ops.errors, std::vector<std::string>{});
    EXPECT_EQ(read_file(dir / "out/one.txt"), "1");
    EXPECT_EQ(read_file(dir / "out/two.txt"), "2");
  }
}

}  // namespace
