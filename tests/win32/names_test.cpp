/*
 * Exercises the os layer's Windows file calls on temporary folders. The tests create, find, change
 * attributes of, delete, move and resolve files with wide and narrow names, and check the error
 * codes left by each failing call. Every test runs in its own TempDir.
 */
#include <gtest/gtest.h>

#include <set>

#include "os_test_helpers.h"
#include "support/temp_dir.h"

namespace {

TEST(Win32Names, WideNameRoundTripsThroughCreateFindAttributesAndDelete) {
  TempDir dir;
  // The name mixes several scripts and ends with a character above U+FFFF, which UTF-16 stores as
  // a surrogate pair.
  const std::u16string leaf = u"Gr\u00FC\u00DFe \u03A9\u03BC\u03AD\u03B3\u03B1 \u65E5\u672C \U0001F600.txt";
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
  EXPECT_EQ(std::u16string(record.wide_name), leaf);
  EXPECT_EQ(record.size, 3u);
  EXPECT_EQ(record.name[0], 0) << "a wide search leaves the narrow name empty";
  // The folder holds only the one matching file, so the search has no second entry.
  EXPECT_FALSE(os::find_next(search.get(), true, &record));

  u32 attributes = os::get_file_attributes(name.c_str());
  ASSERT_NE(attributes, os::INVALID_ATTRIBUTES);
  EXPECT_EQ(attributes & os::ATTR_DIRECTORY, 0u);
  // A read-only file cannot be deleted, and the failure reports access denied. The attribute is
  // cleared before the real delete.
  ASSERT_TRUE(os::set_file_attributes(name.c_str(), os::ATTR_READONLY));
  EXPECT_FALSE(os::delete_file(name.c_str()));
  EXPECT_EQ(os::last_error(), os::ERR_ACCESS_DENIED);
  ASSERT_TRUE(os::set_file_attributes(name.c_str(), 0));
  EXPECT_TRUE(os::delete_file(name.c_str()));
  EXPECT_EQ(os::get_file_attributes(name.c_str()), os::INVALID_ATTRIBUTES);
  EXPECT_EQ(os::last_error(), os::ERR_FILE_NOT_FOUND);
}

TEST(Win32Names, WideFolderIsCreatedAndFound) {
  TempDir dir;
  std::u16string folder = wide_of(dir.path()) + u"\u0416\u0443\u0440\u043D\u0430\u043B";
  ASSERT_TRUE(os::create_directory(folder.c_str()));
  // Creating a folder that already exists fails with ERR_ALREADY_EXISTS.
  EXPECT_FALSE(os::create_directory(folder.c_str()));
  EXPECT_EQ(os::last_error(), os::ERR_ALREADY_EXISTS);
  u32 attributes = os::get_file_attributes(folder.c_str());
  ASSERT_NE(attributes, os::INVALID_ATTRIBUTES);
  EXPECT_NE(attributes & os::ATTR_DIRECTORY, 0u);
}

TEST(Win32Names, ReadOnlyAttributeIsSetAndCleared) {
  TempDir dir;
  std::string name = dir / "plain.txt";
  ASSERT_TRUE(make_file(name));
  EXPECT_EQ(os::get_file_attributes(name.c_str()) & os::ATTR_READONLY, 0u);
  ASSERT_TRUE(os::set_file_attributes(name.c_str(), os::ATTR_READONLY | os::ATTR_ARCHIVE));
  EXPECT_NE(os::get_file_attributes(name.c_str()) & os::ATTR_READONLY, 0u);
  EXPECT_FALSE(os::delete_file(name.c_str()));
  ASSERT_TRUE(os::set_file_attributes(name.c_str(), 0));
  EXPECT_EQ(os::get_file_attributes(name.c_str()) & os::ATTR_READONLY, 0u);
  EXPECT_TRUE(os::delete_file(name.c_str()));
}

TEST(Win32Names, CreateDirectoryReportsTheErrorsTheCoreLooksAt) {
  TempDir dir;
  std::string folder = dir / "made";
  ASSERT_TRUE(os::create_directory(folder.c_str()));
  EXPECT_FALSE(os::create_directory(folder.c_str()));
  EXPECT_EQ(os::last_error(), os::ERR_ALREADY_EXISTS);
  // A missing parent folder gives ERR_PATH_NOT_FOUND rather than ERR_FILE_NOT_FOUND.
  EXPECT_FALSE(os::create_directory((dir / "missing\\child").c_str()));
  EXPECT_EQ(os::last_error(), os::ERR_PATH_NOT_FOUND);
  EXPECT_FALSE(os::delete_file(folder.c_str())) << "DeleteFile refuses folders";
}

TEST(Win32Names, MoveFileRenamesButNeverReplaces) {
  TempDir dir;
  std::string from = dir / "from.txt", to = dir / "to.txt";
  ASSERT_TRUE(make_file(from, "one"));
  ASSERT_TRUE(os::move_file(from.c_str(), to.c_str()));
  EXPECT_EQ(os::get_file_attributes(from.c_str()), os::INVALID_ATTRIBUTES);
  EXPECT_EQ(read_file(to), "one");

  ASSERT_TRUE(make_file(from, "two"));
  // The second move fails because the target exists, and the target keeps its old content.
  EXPECT_FALSE(os::move_file(from.c_str(), to.c_str()));
  EXPECT_EQ(os::last_error(), os::ERR_ALREADY_EXISTS);
  EXPECT_EQ(read_file(to), "one");
}

TEST(Win32Names, SearchListsEveryMatchAndReportsNoMatch) {
  TempDir dir;
  for (const char* name : {"a.txt", "b.txt", "c.dat"}) ASSERT_TRUE(make_file(dir / name, "12345"));

  std::set<std::string> found;
  os::FindRecord record{};
  ScopedSearch search(os::find_first((dir / "*.txt").c_str(), &record));
  ASSERT_TRUE(search.valid());
  do {
    found.insert(record.name);
    EXPECT_EQ(record.size, 5u);
    EXPECT_EQ(record.wide_name[0], 0) << "a narrow search leaves the wide name empty";
  } while (os::find_next(search.get(), false, &record));
  EXPECT_EQ(found, (std::set<std::string>{"a.txt", "b.txt"}));

  // A pattern with no matches in an existing folder and a pattern in a missing folder fail with
  // different errors.
  EXPECT_EQ(os::find_first((dir / "*.none").c_str(), &record), os::INVALID_HANDLE);
  EXPECT_EQ(os::last_error(), os::ERR_FILE_NOT_FOUND);
  EXPECT_EQ(os::find_first((dir / "missing\\*").c_str(), &record), os::INVALID_HANDLE);
  EXPECT_EQ(os::last_error(), os::ERR_PATH_NOT_FOUND);
}

TEST(Win32Names, LongNameHasAShortAliasThatOpensTheSameFile) {
  TempDir dir;
  ASSERT_TRUE(make_file(dir / "A rather long file name.text", "alias"));
  os::FindRecord narrow{}, wide{};
  ScopedSearch narrow_search(os::find_first((dir / "A rather*").c_str(), &narrow));
  ScopedSearch wide_search(os::find_first(wide_of(dir / "A rather*").c_str(), &wide));
  ASSERT_TRUE(narrow_search.valid() && wide_search.valid());
  // Systems with 8.3 aliases turned off report none, so the test is skipped there.
  if (!narrow.short_name[0]) GTEST_SKIP() << "the system reports no 8.3 alias";

  std::string alias = narrow.short_name;
  EXPECT_LE(alias.size(), 12u);
  EXPECT_EQ(alias.find(' '), std::string::npos);
  // The narrow and wide searches must report the same alias.
  EXPECT_EQ(std::u16string(wide.wide_short_name), wide_of(alias));
  EXPECT_EQ(read_file(dir / alias), "alias");

  // A name that is already 8.3 has no alias.
  ASSERT_TRUE(make_file(dir / "SHORT.TXT"));
  os::FindRecord plain{};
  ScopedSearch plain_search(os::find_first((dir / "SHORT.TXT").c_str(), &plain));
  ASSERT_TRUE(plain_search.valid());
  EXPECT_EQ(plain.short_name[0], 0);
}

TEST(Win32Names, FullPathNameResolvesDotsAndRefusesSmallBuffers) {
  TempDir dir;
  char full[NAME_SIZE];
  std::string folder = dir.path();
  ASSERT_TRUE(os::full_path_name((folder + "a\\..\\.\\b.txt").c_str(), full, sizeof full));
  EXPECT_EQ(std::string(full), folder + "b.txt");

  // The buffer holds the folder, the five characters of "b.txt" and the terminator exactly. One
  // byte less must fail.
  u32 exact = u32(folder.size() + 6);  // "b.txt" and the terminator
  EXPECT_TRUE(os::full_path_name((folder + "b.txt").c_str(), full, exact));
  EXPECT_FALSE(os::full_path_name((folder + "b.txt").c_str(), full, exact - 1));
}

}  // namespace
