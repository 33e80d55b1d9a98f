/*
 * Tests the folder and file helpers inside a temporary folder owned by the Dirs fixture: making
 * folders one at a time or along a whole path, refusing to pass through symbolic links beyond the
 * folders the caller gives, deleting links, attributes, directory search, and setting times on
 * files and folders. Names are written with a backslash between folders. given() counts the
 * temporary folder's own folders; create_path and link_on_the_way take such a count as the part of
 * the path that is given. Times written through File or set_dir_times are read back through
 * FindFile::find_file_info and compared with times_equal.
 */
#include "platform/dirs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/charset.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "support/links.h"
#include "support/temp_dir.h"

namespace {

class Dirs : public ::testing::Test {
 protected:
  // Names below the temporary folder, written with the archive's separator.
  std::string at(const std::string& name) const { return temp / name; }
  // A failed conversion is recorded as a test failure, but a string is still returned.
  std::u16string wide_at(const std::u16string& name) const {
    wchar folder[NAME_SIZE];
    EXPECT_TRUE(to_wide(temp.path().c_str(), folder, NAME_SIZE));
    return std::u16string(folder) + name;
  }
  bool is_folder(const std::string& name) const {
    // A missing name gives INVALID_ATTRIBUTES, for which is_dir_attribute is false, so is_folder
    // is false for names that do not exist.
    return is_dir_attribute(get_file_attributes(at(name).c_str(), nullptr));
  }
  bool exists(const std::string& name) const { return file_exists(at(name).c_str(), nullptr); }
  // The temporary folder's own folders, given to create_path.
  int given() const { return folder_count(temp.path().c_str()); }

  TempDir temp;
};

TimeRecord make_time(i32 year, i32 month, i32 day, i32 hour, i32 minute, i32 second, i32 remainder) {
  return TimeRecord{year, month, day, hour, minute, second, remainder, 0, 0};
}

// The modification time as the directory search reports it.
TimeRecord modified_time(const std::string& name) {
  // If the lookup fails, the failure is recorded and the zero-initialised time is returned.
  FindData data{};
  EXPECT_TRUE(FindFile::find_file_info(name.c_str(), nullptr, data)) << name;
  return data.modified;
}

}  // namespace

// An existing folder gives MKDIR_ERROR and a missing parent gives MKDIR_BAD_PATH; make_dir never
// creates the parent.
TEST_F(Dirs, MakeDirTellsExistingFromMissingParent) {
  EXPECT_EQ(make_dir(at("new").c_str(), nullptr, 0), MKDIR_OK);
  EXPECT_TRUE(is_folder("new"));
  EXPECT_EQ(make_dir(at("new").c_str(), nullptr, 0), MKDIR_ERROR);
  EXPECT_EQ(make_dir(at("missing\\child").c_str(), nullptr, 0), MKDIR_BAD_PATH);
  EXPECT_FALSE(exists("missing"));
}

TEST_F(Dirs, CreatePathMakesEveryFolderOnTheWay) {
  // With true the last part is taken as a file name and left uncreated; with false it becomes a
  // folder, and a trailing backslash is accepted.
  create_path(at("a\\b\\file.txt").c_str(), nullptr, true, given());
  EXPECT_TRUE(is_folder("a"));
  EXPECT_TRUE(is_folder("a\\b"));
  EXPECT_FALSE(exists("a\\b\\file.txt"));

  create_path(at("x\\y\\z").c_str(), nullptr, false, given());
  EXPECT_TRUE(is_folder("x\\y\\z"));

  create_path(at("p\\q\\").c_str(), nullptr, false, given());
  EXPECT_TRUE(is_folder("p\\q"));
}

TEST_F(Dirs, CreatePathUsesTheWideName) {
  std::u16string wide = wide_at(u"\u00FC\\\u00DF\\file.txt");
  char narrow[NAME_SIZE];
  ASSERT_TRUE(to_narrow(wide.c_str(), narrow, NAME_SIZE));
  // The folders are made from the wide name, which keeps characters the narrow form may not hold;
  // even with an empty narrow name the wide one is used.
  create_path(narrow, wide.c_str(), true, given());
  EXPECT_TRUE(is_dir_attribute(get_file_attributes(nullptr, wide_at(u"\u00FC\\\u00DF").c_str())));
  EXPECT_FALSE(file_exists(nullptr, wide.c_str()));

  // Without a narrow name the folders still come from the wide one.
  std::u16string only_wide = wide_at(u"w1\\w2");
  create_path("", only_wide.c_str(), false, given());
  EXPECT_TRUE(is_folder("w1\\w2"));
}

TEST_F(Dirs, LinksBeyondTheGivenFoldersAreNeverGoneThrough) {
  make_dir(at("outside").c_str(), nullptr, 0);
  make_dir(at("dest").c_str(), nullptr, 0);
  // dest\inner is a link to outside; the test is skipped when the system refuses to make links.
  if (!make_link(at("dest\\inner"), at("outside"), true)) GTEST_SKIP() << "this system makes no symbolic links here";
  // This count ends at dest, so inner lies beyond the given folders; create_path must then return
  // false and leave outside\deep uncreated, and this holds for both the narrow and the wide name.
  const int up_to_dest = folder_count(at("dest\\").c_str());
  const std::string name = at("dest\\inner\\deep\\file.txt"), plain = at("dest\\plain\\file.txt");
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "narrow");
    std::u16string wide_name = wide_at(u"dest\\inner\\deep\\file.txt"), wide_plain = wide_at(u"dest\\plain\\file.txt");
    EXPECT_TRUE(link_on_the_way(name.c_str(), wide ? wide_name.c_str() : nullptr, up_to_dest));
    EXPECT_FALSE(create_path(name.c_str(), wide ? wide_name.c_str() : nullptr, true, up_to_dest));
    EXPECT_FALSE(exists("outside\\deep"));
    EXPECT_FALSE(link_on_the_way(plain.c_str(), wide ? wide_plain.c_str() : nullptr, up_to_dest));
  }
  // A link among the given folders is the user's choice.
  const int up_to_link = folder_count(at("dest\\inner\\").c_str());
  EXPECT_FALSE(link_on_the_way(name.c_str(), nullptr, up_to_link));
  EXPECT_TRUE(create_path(name.c_str(), nullptr, true, up_to_link));
  EXPECT_TRUE(is_folder("outside\\deep"));
}

TEST_F(Dirs, DeleteLinkRemovesLinksOfEitherKindAndNothingElse) {
  write_file(temp / "file.txt", "kept");
  make_dir(at("folder").c_str(), nullptr, 0);
  write_file(temp / "folder/inside.txt", "kept");
  struct Case {
    const char* link;
    const char* target;
    bool folder;
  } cases[] = {{"file-link", "file.txt", false}, {"folder-link", "folder", true}};
  // Each case links to a real file or folder. delete_link removes the link and returns false for
  // the real target, whose content is checked unchanged after the loop. A skip inside the loop
  // ends the whole test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    if (!make_link(at(c.link), at(c.target), c.folder)) GTEST_SKIP() << "this system makes no symbolic links here";
    EXPECT_TRUE(delete_link(at(c.link).c_str(), nullptr));
    EXPECT_FALSE(exists(c.link));
    EXPECT_FALSE(delete_link(at(c.target).c_str(), nullptr));
  }
  EXPECT_EQ(read_file(temp / "file.txt"), "kept");
  EXPECT_EQ(read_file(temp / "folder/inside.txt"), "kept");
}

TEST_F(Dirs, AttributesExistenceAndDeletion) {
  write_file(at("f.txt"), "hello");
  std::string name = at("f.txt");
  // A newly written file carries only the archive attribute here; delete_file refuses it once it
  // is read-only, succeeds after the attributes are cleared, and fails when the file is already
  // gone.
  EXPECT_EQ(get_file_attributes(name.c_str(), nullptr), os::ATTR_ARCHIVE);
  EXPECT_TRUE(file_exists(name.c_str(), nullptr));
  EXPECT_FALSE(is_dir_attribute(get_file_attributes(name.c_str(), nullptr)));

  ASSERT_TRUE(set_file_attributes(name.c_str(), nullptr, os::ATTR_READONLY));
  EXPECT_TRUE(get_file_attributes(name.c_str(), nullptr) & os::ATTR_READONLY);
  EXPECT_FALSE(delete_file(name.c_str(), nullptr));  // read-only files stay
  ASSERT_TRUE(clear_file_attributes(name.c_str(), nullptr));
  EXPECT_TRUE(delete_file(name.c_str(), nullptr));
  EXPECT_FALSE(file_exists(name.c_str(), nullptr));
  EXPECT_FALSE(delete_file(name.c_str(), nullptr));

  EXPECT_EQ(get_file_attributes(at("none").c_str(), nullptr), os::INVALID_ATTRIBUTES);
  EXPECT_FALSE(is_dir_attribute(os::INVALID_ATTRIBUTES));
  EXPECT_TRUE(is_dir_attribute(get_file_attributes(temp.path().c_str(), nullptr)));
}

TEST_F(Dirs, FindFileListsMatchingEntriesWithoutDotEntries) {
  write_file(at("a.txt"), "1");
  write_file(at("b.txt"), "22");
  write_file(at("c.dat"), "333");
  make_dir(at("sub").c_str(), nullptr, 0);

  FindFile text_files;
  text_files.set_mask(at("*.txt").c_str());
  std::set<std::string> found;
  FindData data;
  // The mask holds the full path and the names found are full paths too. "*.txt" must not return
  // c.dat or the sub folder, and next keeps returning false once the search has ended.
  while (text_files.next(data)) {
    EXPECT_FALSE(data.is_dir);
    EXPECT_EQ(data.wide_name[0], 0) << data.name;  // plain ASCII names keep no wide form
    found.insert(data.name);
  }
  EXPECT_EQ(found, (std::set<std::string>{at("a.txt"), at("b.txt")}));
  EXPECT_FALSE(text_files.next(data));

  FindFile everything;
  everything.set_mask(at("*").c_str());
  found.clear();
  // "*" returns exactly four entries, so "." and ".." are never reported.
  while (everything.next(data)) {
    found.insert(data.name);
    EXPECT_EQ(data.is_dir, data.name == at("sub")) << data.name;
    if (data.name == at("c.dat")) {
      EXPECT_EQ(data.size, 3u);
    }
  }
  EXPECT_EQ(found, (std::set<std::string>{at("a.txt"), at("b.txt"), at("c.dat"), at("sub")}));
}

TEST_F(Dirs, FindFileInAnEmptyFolderFindsNothing) {
  make_dir(at("empty").c_str(), nullptr, 0);
  FindFile search;
  search.set_mask(at("empty\\*").c_str());
  FindData data;
  // An empty folder yields nothing, also on a repeated call, and a FindFile without a mask finds
  // nothing either.
  EXPECT_FALSE(search.next(data));
  EXPECT_FALSE(search.next(data));

  FindFile no_mask;
  EXPECT_FALSE(no_mask.next(data));
}

TEST_F(Dirs, FoundNonAsciiNamesKeepTheirWideForm) {
  std::u16string wide = wide_at(u"gr\u00FC\u00DF.txt");
  File file;
  // The file is created by its wide name only; the search must report the same wide name and, as
  // its narrow name, what to_narrow makes of it.
  ASSERT_TRUE(file.create(nullptr, wide.c_str()));
  file.close();

  FindFile search;
  search.set_mask(at("*.txt").c_str());
  FindData data;
  ASSERT_TRUE(search.next(data));
  EXPECT_EQ(std::u16string(data.wide_name), wide);
  char narrow[NAME_SIZE];
  ASSERT_TRUE(to_narrow(wide.c_str(), narrow, NAME_SIZE));
  EXPECT_STREQ(data.name, narrow);
}

TEST_F(Dirs, FindFileInfoLooksUpExactlyOneName) {
  write_file(at("a1.txt"), "hello");
  FindData data;
  ASSERT_TRUE(FindFile::find_file_info(at("a1.txt").c_str(), nullptr, data));
  EXPECT_EQ(data.name, at("a1.txt"));
  EXPECT_EQ(data.size, 5u);
  EXPECT_FALSE(data.is_dir);

  // Wildcards are not looked up: "a?.txt" fails even though a1.txt would match it.
  EXPECT_FALSE(FindFile::find_file_info(at("a?.txt").c_str(), nullptr, data));  // no search at all
  EXPECT_FALSE(FindFile::find_file_info(at("*").c_str(), nullptr, data));
  EXPECT_FALSE(FindFile::find_file_info(at("a2.txt").c_str(), nullptr, data));

  make_dir(at("sub").c_str(), nullptr, 0);
  // A folder can be looked up by name too, with is_dir set.
  ASSERT_TRUE(FindFile::find_file_info(at("sub").c_str(), nullptr, data));
  EXPECT_TRUE(data.is_dir);
}

TEST_F(Dirs, FileTimesAreSetAndFoundExactly) {
  TimeRecord modified = make_time(2019, 7, 4, 15, 16, 17, 1234567);
  File file;
  ASSERT_TRUE(file.create(at("t.bin").c_str(), nullptr));
  file.set_times(&modified, nullptr, nullptr);
  file.close();

  FindData data;
  ASSERT_TRUE(FindFile::find_file_info(at("t.bin").c_str(), nullptr, data));
  // The time set through File comes back unchanged, and the search's write_time and dos_time equal
  // the conversions of that same record.
  EXPECT_TRUE(times_equal(data.modified, modified));
  EXPECT_EQ(data.write_time, time_to_filetime(modified));
  EXPECT_EQ(data.dos_time, time_to_dos(modified));
}

TEST_F(Dirs, UnconvertibleTimesLeaveTheFileAlone) {
  TimeRecord good = make_time(2019, 7, 4, 15, 16, 17, 0);
  TimeRecord leap_second = make_time(2016, 12, 31, 23, 59, 60, 0);
  File file;
  ASSERT_TRUE(file.create(at("t.bin").c_str(), nullptr));
  file.set_times(&good, nullptr, nullptr);
  // Second 60 cannot be converted, so the second set_times leaves the earlier good time in place.
  file.set_times(&leap_second, nullptr, nullptr);
  file.close();
  EXPECT_TRUE(times_equal(modified_time(at("t.bin")), good));
}

TEST_F(Dirs, SetDirTimes) {
  TimeRecord good = make_time(2001, 2, 3, 4, 5, 6, 7);
  TimeRecord invalid = make_time(2001, 2, 30, 4, 5, 6, 0);
  std::string folder = at("d");
  make_dir(folder.c_str(), nullptr, 0);
  set_dir_times(folder.c_str(), &good, nullptr, nullptr);
  EXPECT_TRUE(times_equal(modified_time(folder), good));
  // February 30 is rejected and the folder keeps its earlier time; a missing folder is not
  // created.
  set_dir_times(folder.c_str(), &invalid, nullptr, nullptr);
  EXPECT_TRUE(times_equal(modified_time(folder), good));
  set_dir_times(at("missing").c_str(), &good, nullptr, nullptr);
  EXPECT_FALSE(exists("missing"));
}

TEST_F(Dirs, SetDirTimesKeepsReadOnly) {
  TimeRecord good = make_time(2001, 2, 3, 4, 5, 6, 0);
  std::string name = at("ro.txt");
  write_file(name, "x");
  ASSERT_TRUE(set_file_attributes(name.c_str(), nullptr, os::ATTR_READONLY));
  // set_dir_times also works on a read-only file and leaves the read-only attribute set
  // afterwards.
  set_dir_times(name.c_str(), &good, nullptr, nullptr);
  EXPECT_TRUE(times_equal(modified_time(name), good));
  EXPECT_TRUE(get_file_attributes(name.c_str(), nullptr) & os::ATTR_READONLY);
}
