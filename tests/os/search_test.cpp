/*
 * Checks file searches through ByName, in both narrow and wide form: wildcard matching over a
 * fixed set of files and a folder, the fields of each record found, and 8.3 short-name aliases.
 * search_all gathers the names into a std::set, so the order in which entries are reported does
 * not matter. Each record is also checked: folder flag, size, and that the name field of the other
 * width is left empty.
 */
#include <gtest/gtest.h>

#include <set>

#include "by_name.h"
#include "support/temp_dir.h"

namespace {

using Names = std::set<std::string>;

// Every entry a search reports, with its record checked on the way.
Names search_all(const ByName& by, const std::string& pattern) {
  Names found;
  os::FindRecord record{};
  ScopedSearch search(by.find_first(pattern, &record));
  // A search that matches nothing gives an invalid handle, which yields an empty set.
  if (!search.valid()) return found;
  do {
    std::string name = by.found_name(record);
    found.insert(name);
    // continue in a do-while still runs find_next. The dot entries are only kept as names; their
    // records are not checked.
    if (name == "." || name == "..") continue;
    bool folder = record.attributes & os::ATTR_DIRECTORY;
    // The only folder created is "sub".
    EXPECT_EQ(folder, name == "sub") << name;
    if (!folder) {
      // Every file is written with "12345", so each reports size 5.
      EXPECT_EQ(record.size, 5u) << name;
    }
    if (by.wide())
      EXPECT_EQ(record.name[0], 0) << "a wide search leaves the narrow name empty";
    else
      EXPECT_EQ(record.wide_name[0], 0) << "a narrow search leaves the wide name empty";
  } while (by.find_next(search.get(), &record));
  return found;
}

class OsSearch : public testing::TestWithParam<bool> {};

TEST_P(OsSearch, WildcardsMatchAsFindFirstFileDoes) {
  TempDir dir;
  // The mixed-case names show that matching ignores case. "?.TXT" takes exactly one character
  // before the dot, so it matches "a.txt" and "B.TXT" but not "ab.txt". "*.*" also matches "noext"
  // and "sub", which have no dot.
  for (const char* name : {"a.txt", "B.TXT", "ab.txt", "c.dat", "noext"}) ASSERT_TRUE(make_file(dir / name, "12345"));
  ASSERT_TRUE(os::create_directory((dir / "sub").c_str()));
  struct Case {
    const char* pattern;
    Names expected;
  };
  const Case cases[] = {
      {"*.txt", {"a.txt", "B.TXT", "ab.txt"}},
      {"?.TXT", {"a.txt", "B.TXT"}},
      {"A*", {"a.txt", "ab.txt"}},
      {"*.*", {".", "..", "a.txt", "B.TXT", "ab.txt", "c.dat", "noext", "sub"}},
      {"*", {".", "..", "a.txt", "B.TXT", "ab.txt", "c.dat", "noext", "sub"}},
      {"c.dat", {"c.dat"}},
      {"sub", {"sub"}},
  };
  // A true parameter runs the wide searches.
  ByName by(GetParam());
  for (const Case& c : cases) EXPECT_EQ(search_all(by, dir / c.pattern), c.expected) << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(Names, OsSearch, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Wide" : "Narrow"; });

TEST(OsSearch, ShortNameHasNoAlias) {
  TempDir dir;
  ASSERT_TRUE(make_file(dir / "SHORT.TXT"));
  os::FindRecord narrow{}, wide{};
  ScopedSearch narrow_search(os::find_first((dir / "SHORT.TXT").c_str(), &narrow));
  ScopedSearch wide_search(os::find_first(wide_of(dir / "SHORT.TXT").c_str(), &wide));
  ASSERT_TRUE(narrow_search.valid() && wide_search.valid());
  // A name already in 8.3 form gets an empty short name in both widths.
  EXPECT_EQ(narrow.short_name[0], 0);
  EXPECT_EQ(wide.wide_short_name[0], 0);
}

// 8.3 aliases are a Windows file-system feature that the POSIX backend does not emulate.
TEST(OsSearch, LongNameHasAShortAliasThatOpensTheSameFile) {
  TempDir dir;
  ASSERT_TRUE(make_file(dir / "A rather long file name.text", "alias"));
  os::FindRecord narrow{}, wide{};
  ScopedSearch narrow_search(os::find_first((dir / "A rather*").c_str(), &narrow));
  ScopedSearch wide_search(os::find_first(wide_of(dir / "A rather*").c_str(), &wide));
  ASSERT_TRUE(narrow_search.valid() && wide_search.valid());
  // Volumes without 8.3 names report no alias, and the test cannot judge them.
  if (!narrow.short_name[0]) GTEST_SKIP() << "the system reports no 8.3 alias";

  std::string alias = narrow.short_name;
  // An 8.3 name is at most 8 characters, a dot and 3 more, which makes 12.
  EXPECT_LE(alias.size(), 12u);
  EXPECT_EQ(alias.find(' '), std::string::npos);
  EXPECT_EQ(std::u16string(wide.wide_short_name), wide_of(alias));
  // Opening the file through its alias must read the same contents.
  EXPECT_EQ(read_file(dir / alias), "alias");
}

}  // namespace
