/*
 * Exercises the calls that take names. Wide names beyond the ANSI range must round trip through
 * create, search, attributes and delete. Folders are created and refused on removal while full,
 * and the read-only bit blocks deletion. move_file never replaces, and full_path_name resolves
 * dots and counts its buffer. Where the ANSI code page holds every letter of a name, the narrow
 * and wide spellings must reach the same file.
 */
#include <gtest/gtest.h>

#include "by_name.h"
#include "support/temp_dir.h"

namespace {

TEST(OsNames, WideNameRoundTripsThroughCreateFindAttributesAndDelete) {
  TempDir dir;
  // Mixes Latin, Greek and CJK letters with a character outside the Basic Multilingual Plane,
  // which UTF-16 stores as a surrogate pair.
  const std::u16string leaf = u"Gr\u00FC\u00DFe \u03A9\u03BC\u03AD\u03B3\u03B1 \u65E5\u672C \U0001F600.txt";
  // dir.path() ends in a separator, as the full-path tests below rely on, so the leaf is appended
  // directly.
  std::u16string name = wide_of(dir.path()) + leaf;
  {
    ScopedHandle file(
        os::create_file(name.c_str(), os::ACCESS_READ | os::ACCESS_WRITE, os::SHARE_READ, os::CREATE_OR_TRUNCATE, 0));
    ASSERT_TRUE(file.valid());
    u32 done = 0;
    ASSERT_TRUE(os::write_file(file.get(), "abc", 3, &done));
  }

  os::FindRecord record{};
  ScopedSearch search(os::find_first((wide_of(dir.path()) + u"*.txt").c_str(), &record));
  ASSERT_TRUE(search.valid());
  // The search must give back the exact leaf, and size 3 from the write.
  EXPECT_EQ(std::u16string(record.wide_name), leaf);
  EXPECT_EQ(record.size, 3u);
  EXPECT_EQ(record.name[0], 0) << "a wide search leaves the narrow name empty";
  // The folder holds only this one .txt file, so there is no next match.
  EXPECT_FALSE(os::find_next(search.get(), true, &record));

  u32 attributes = os::get_file_attributes(name.c_str());
  ASSERT_NE(attributes, os::INVALID_ATTRIBUTES);
  EXPECT_EQ(attributes & os::ATTR_DIRECTORY, 0u);
  ASSERT_TRUE(os::set_file_attributes(name.c_str(), os::ATTR_READONLY));
  // While read-only the file refuses deletion with access-denied, and clearing the attributes with
  // 0 allows it.
  EXPECT_FALSE(os::delete_file(name.c_str()));
  EXPECT_EQ(os::last_error(), os::ERR_ACCESS_DENIED);
  ASSERT_TRUE(os::set_file_attributes(name.c_str(), 0));
  EXPECT_TRUE(os::delete_file(name.c_str()));
  EXPECT_EQ(os::get_file_attributes(name.c_str()), os::INVALID_ATTRIBUTES);
  // After deletion the attribute query fails with file-not-found, not with a path error.
  EXPECT_EQ(os::last_error(), os::ERR_FILE_NOT_FOUND);
}

TEST(OsNames, WideFolderIsCreatedAndFound) {
  TempDir dir;
  std::u16string folder = wide_of(dir.path()) + u"\u0416\u0443\u0440\u043D\u0430\u043B";
  ASSERT_TRUE(os::create_directory(folder.c_str()));
  // A second create of the same name fails with already-exists.
  EXPECT_FALSE(os::create_directory(folder.c_str()));
  EXPECT_EQ(os::last_error(), os::ERR_ALREADY_EXISTS);
  u32 attributes = os::get_file_attributes(folder.c_str());
  ASSERT_NE(attributes, os::INVALID_ATTRIBUTES);
  EXPECT_NE(attributes & os::ATTR_DIRECTORY, 0u);
}

TEST(OsNames, RemoveDirectoryTakesOnlyAnEmptyFolder) {
  // A new ByName and TempDir per pass give each form an empty folder.
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "narrow");
    ByName by(wide);
    TempDir dir;
    std::string folder = dir / "folder";
    ASSERT_TRUE(by.create_directory(folder));
    ASSERT_TRUE(make_file(folder + "\\inside.txt", "kept"));
    // A folder with a file in it is refused, and the file survives.
    EXPECT_FALSE(by.remove_directory(folder));
    EXPECT_EQ(read_file(folder + "/inside.txt"), "kept");
    ASSERT_TRUE(by.delete_file(folder + "\\inside.txt"));
    EXPECT_TRUE(by.remove_directory(folder));
    EXPECT_EQ(by.get_attributes(folder), os::INVALID_ATTRIBUTES);
  }
}

TEST(OsNames, ReadOnlyAttributeIsSetAndCleared) {
  TempDir dir;
  std::string name = dir / "plain.txt";
  ASSERT_TRUE(make_file(name));
  EXPECT_EQ(os::get_file_attributes(name.c_str()) & os::ATTR_READONLY, 0u);
  // ARCHIVE is set alongside, but only the read-only bit is checked; the later 0 clears both.
  ASSERT_TRUE(os::set_file_attributes(name.c_str(), os::ATTR_READONLY | os::ATTR_ARCHIVE));
  EXPECT_NE(os::get_file_attributes(name.c_str()) & os::ATTR_READONLY, 0u);
  EXPECT_FALSE(os::delete_file(name.c_str()));
  ASSERT_TRUE(os::set_file_attributes(name.c_str(), 0));
  EXPECT_EQ(os::get_file_attributes(name.c_str()) & os::ATTR_READONLY, 0u);
  EXPECT_TRUE(os::delete_file(name.c_str()));
}

TEST(OsNames, MoveFileRenamesButNeverReplaces) {
  TempDir dir;
  std::string from = dir / "from.txt", to = dir / "to.txt";
  ASSERT_TRUE(make_file(from, "one"));
  ASSERT_TRUE(os::move_file(from.c_str(), to.c_str()));
  EXPECT_EQ(os::get_file_attributes(from.c_str()), os::INVALID_ATTRIBUTES);
  EXPECT_EQ(read_file(to), "one");

  ASSERT_TRUE(make_file(from, "two"));
  // Moving onto the existing to.txt fails with already-exists and keeps its "one".
  EXPECT_FALSE(os::move_file(from.c_str(), to.c_str()));
  EXPECT_EQ(os::last_error(), os::ERR_ALREADY_EXISTS);
  EXPECT_EQ(read_file(to), "one");
}

TEST(OsNames, FullPathNameResolvesDotsAndRefusesSmallBuffers) {
  TempDir dir;
  char full[NAME_SIZE];
  std::string folder = dir.path();
  // Only the name is resolved: a, the dots and b.txt need not exist.
  ASSERT_TRUE(os::full_path_name((folder + "a\\..\\.\\b.txt").c_str(), full, sizeof full));
  EXPECT_EQ(std::string(full), folder + "b.txt");

  // The size counts the terminator. If the folder is 20 characters, exact is 26: 20, plus 5 for
  // "b.txt", plus 1. That size succeeds and 25 fails.
  u32 exact = u32(folder.size() + 6);  // "b.txt" and the terminator
  EXPECT_TRUE(os::full_path_name((folder + "b.txt").c_str(), full, exact));
  EXPECT_FALSE(os::full_path_name((folder + "b.txt").c_str(), full, exact - 1));
}

TEST(OsNames, FullPathNameOfARelativeNameStartsAtTheCurrentFolder) {
  char current[NAME_SIZE], plain[NAME_SIZE], dotted[NAME_SIZE];
  // full_path_name of "." gives the current folder without a trailing separator, which the length
  // check below depends on.
  ASSERT_TRUE(os::full_path_name(".", current, sizeof current));
  ASSERT_TRUE(os::full_path_name("b.txt", plain, sizeof plain));
  ASSERT_TRUE(os::full_path_name("a\\..\\.\\b.txt", dotted, sizeof dotted));
  // Dots in a relative name resolve to the same path as the plain name.
  EXPECT_EQ(std::string(dotted), plain);
  std::string folder = current, full = plain;
  ASSERT_EQ(full.size(), folder.size() + 6) << full;  // a separator and the name
  EXPECT_EQ(full.substr(0, folder.size()), folder);
  EXPECT_EQ(full.substr(folder.size() + 1), "b.txt");
}

TEST(OsNames, NarrowAndWideNamesOfOneFileAgree) {
  const std::u16string leaf = u"Caf\u00E9 \u00DCberblick \u00F8.txt";
  std::string narrow_leaf = ansi_of(leaf);
  // If the ANSI round trip changes a letter, the narrow name would reach a different file, so the
  // test is skipped.
  if (wide_of(narrow_leaf) != leaf) GTEST_SKIP() << "the ANSI code page lacks these letters";
  TempDir dir;
  ASSERT_TRUE(make_file(dir / narrow_leaf, "abc"));
  std::u16string wide_name = wide_of(dir.path()) + leaf;
  u32 attributes = os::get_file_attributes(wide_name.c_str());
  ASSERT_NE(attributes, os::INVALID_ATTRIBUTES);
  EXPECT_EQ(attributes & os::ATTR_DIRECTORY, 0u);

  os::FindRecord record{};
  ScopedSearch wide_search(os::find_first((wide_of(dir.path()) + u"Caf*").c_str(), &record));
  ASSERT_TRUE(wide_search.valid());
  EXPECT_EQ(std::u16string(record.wide_name), leaf);
  // The narrow search must report the ANSI spelling of the same file.
  ScopedSearch narrow_search(os::find_first((dir / "Caf*").c_str(), &record));
  ASSERT_TRUE(narrow_search.valid());
  EXPECT_EQ(std::string(record.name), narrow_leaf);
  // Deleting by the wide name removes the file under its narrow name as well.
  EXPECT_TRUE(os::delete_file(wide_name.c_str()));
  EXPECT_EQ(os::get_file_attributes((dir / narrow_leaf).c_str()), os::INVALID_ATTRIBUTES);
}

}  // namespace
