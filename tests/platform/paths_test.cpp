/*
 * Tests the path helpers in their narrow and wide forms. The wide calls are checked against the
 * same ASCII tables through widen. The areas covered are name and extension lookup, roots, cutting
 * names, slash conversion, name validity, version suffixes, and volume naming. SimulatedDbcs makes
 * a lead byte swallow a following backslash, which checks the narrow helpers' multibyte handling.
 * safe_relative_path is checked against fixed expectations and also exhaustively. The exhaustive
 * check feeds every short name through it and runs the result through leaves_destination, an
 * independent resolver defined here.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/text.h"
#include "simulated_dbcs.h"

namespace {

// Both wrappers pass nullptr as the second argument and build a string from the returned text, so
// the tables can compare results by value.
std::string safe_narrow(const std::string& path) { return safe_relative_path(path.c_str(), nullptr); }
std::u16string safe_wide(const std::u16string& path) { return safe_relative_path_wide(path.c_str(), nullptr); }

// Each byte becomes one UTF-16 code unit, which is only correct for ASCII text. Every table passed
// through widen is ASCII.
std::u16string widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Resolves the components of a relative name from the destination folder:
// true when the name is rooted or some ".." climbs above the destination.
template <class C>
bool leaves_destination(const std::basic_string<C>& name) {
  // A name that starts with a separator is rooted, so it counts as leaving the destination.
  if (!name.empty() && is_path_separator(name[0])) return true;
  // A second character of ':' means a drive prefix, which is also treated as an escape.
  if (name.size() >= 2 && name[1] == ':') return true;
  int depth = 0;
  std::basic_string<C> part;
  // i runs one position past the end, so the last component is also closed and checked.
  for (size_t i = 0; i <= name.size(); i++) {
    if (i < name.size() && !is_path_separator(name[i])) {
      part += name[i];
      continue;
    }
    bool dot_dot = part.size() == 2 && part[0] == '.' && part[1] == '.';
    bool dot = part.size() == 1 && part[0] == '.';
    // Each ".." removes a level. Going below zero means climbing above the destination, for
    // example "a\\..\\.." gives depth 1, then 0, then -1.
    if (dot_dot && --depth < 0) return true;
    // "." and the empty parts produced by doubled separators add no depth.
    if (!dot_dot && !dot && !part.empty()) depth++;
    part.clear();
  }
  return false;
}

}  // namespace

TEST(Paths, PointToNameFindsTheNamePart) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:file", "file"}, {"file", "file"}, {"dir\\", ""}, {"a/b\\c.txt", "c.txt"},
      {"", ""},           {"C:", ""},       {"\\x", "x"},  {"C:\\dir\\f", "f"},
  };
  for (const Case& c : cases) {
    // A drive prefix with nothing after it, and a trailing separator, both yield an empty name.
    EXPECT_STREQ(point_to_name(c.path), c.name) << c.path;
    std::u16string wide = widen(c.path);
    EXPECT_EQ(std::u16string(point_to_name_wide(wide.c_str())), widen(c.name)) << c.path;
  }
}

TEST(Paths, DbcsTrailByteIsNoSeparator) {
  SimulatedDbcs dbcs;
  // 0x83 is a lead byte here, so "\x83\\" is one character. Its backslash does not split the name,
  // and the name starts after "dir\\".
  EXPECT_STREQ(point_to_name("dir\\\x83\\name"), "\x83\\name");
  // The last character is the two-byte one, so the result points at its lead byte.
  EXPECT_STREQ(point_to_last_char("ab\x83\\"), "\x83\\");
  // The name part is "\x83\\", which has no dot, and the dot inside "a.b" belongs to the folder.
  EXPECT_STREQ(get_extension("a.b\\\x83\\"), nullptr);
  // A lead byte cannot be a drive letter.
  EXPECT_STREQ(point_to_name("\x83:"), "\x83:");
}

TEST(Paths, ExtensionIsTheLastDotOfTheNamePart) {
  // Only the name part is searched, so the dot in the folder "dir.x" gives no extension.
  EXPECT_EQ(get_extension("dir.x\\name"), nullptr);
  EXPECT_STREQ(get_extension("name."), ".");
  EXPECT_STREQ(get_extension("a.tar.gz"), ".gz");
  // extension_is ignores case. It needs a real dot, so "exe" alone and ".exe2" do not match.
  EXPECT_TRUE(extension_is("Setup.EXE", "exe"));
  EXPECT_FALSE(extension_is("setup.exe2", "exe"));
  EXPECT_FALSE(extension_is("exe", "exe"));
  // An empty string gives an empty result rather than a pointer before the start.
  EXPECT_STREQ(point_to_last_char(""), "");
  EXPECT_STREQ(point_to_last_char("abc"), "c");
}

TEST(Paths, HasWildcardsPrefersTheWideName) {
  EXPECT_TRUE(has_wildcards("a*", nullptr));
  // An empty wide name counts as absent, so the narrow "a?" decides.
  EXPECT_TRUE(has_wildcards("a?", u""));
  EXPECT_FALSE(has_wildcards("a?", u"a_"));  // the wide name decides when present
  EXPECT_TRUE(has_wildcards("a", u"a?"));
  // With both names null there is nothing that could hold a wildcard.
  EXPECT_FALSE(has_wildcards(nullptr, nullptr));
}

TEST(Paths, CuttingNames) {
  struct Case {
    const char* path;
    const char* folder_part;
    const char* without_name;
  } cases[] = {
      {"dir\\name", "dir\\", "dir"},    {"C:\\name", "C:\\", "C:\\"}, {"C:name", "C:", "C:"},
      {"\\name", "\\", "\\"},           {"a/b/c", "a/b/", "a/b"},     {"name", "", ""},
      {"C:\\d\\n", "C:\\d\\", "C:\\d"},
  };
  for (const Case& c : cases) {
    char buffer[NAME_SIZE];
    // copy_path_part keeps the trailing separator. remove_name_from_path drops it, except when the
    // separator is part of a root such as "C:\\" or "\\".
    copy_path_part(c.path, buffer);
    EXPECT_STREQ(buffer, c.folder_part) << c.path;
    strcpy(buffer, c.path);
    remove_name_from_path(buffer);
    EXPECT_STREQ(buffer, c.without_name) << c.path;
  }
  // null_to_empty turns a null wide pointer into an empty string.
  EXPECT_EQ(std::u16string(null_to_empty(nullptr)), u"");
}

TEST(Paths, Roots) {
  struct Case {
    const char* path;
    const char* root;
  } cases[] = {
      {"d:\\x", "d:\\"},
      {"C:", "C:\\"},
      {"\\\\server", ""},
      {"\\\\server\\share", "\\\\server\\share"},
      {"\\\\server\\share\\dir\\f", "\\\\server\\share\\"},
      {"//server/share/x", ""},
      {"\\dir", ""},
      {"1:\\x", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    // The buffer starts with text, which shows that a rootless path gets an explicit empty string
    // written into it.
    char root[NAME_SIZE] = "garbage";
    // A UNC root needs both a server and a share and ends with a backslash only when more follows.
    // Forward-slash UNC forms, "1:" and leading-backslash paths all give "".
    get_path_root(c.path, root);
    EXPECT_STREQ(root, c.root) << c.path;
  }
  EXPECT_TRUE(is_drive_letter_path("c:"));
  EXPECT_FALSE(is_drive_letter_path("c"));
  // The first character must be a letter, so "::" is not a drive path.
  EXPECT_FALSE(is_drive_letter_path("::"));
}

TEST(Paths, FullPathNameResolvesDotsOrKeepsTheName) {
  char full[NAME_SIZE];
  full_path_name("sub\\..\\file.txt", full);
  EXPECT_STREQ(point_to_name(full), "file.txt");
  EXPECT_NE(strcmp(full, "file.txt"), 0);  // made absolute

  // Too long once made absolute: the name is passed on unchanged.
  std::string long_name(NAME_SIZE - 2, 'a');
  full_path_name(long_name.c_str(), full);
  EXPECT_EQ(full, long_name);
  strcpy(full, long_name.c_str());
  // Source and destination are the same buffer, and the result must still be the unchanged name.
  full_path_name(full, full);
  EXPECT_EQ(full, long_name);
}

TEST(Paths, SlashesToBackslashes) {
  char text[] = "a/b\\c/";
  // A null destination converts the text in place and returns the source.
  EXPECT_EQ(slashes_to_backslashes(text, nullptr, 0), text);
  EXPECT_STREQ(text, "a\\b\\c\\");

  char src[] = "x/y";
  char dest[8];
  EXPECT_EQ(slashes_to_backslashes(src, dest, sizeof dest), dest);
  EXPECT_STREQ(dest, "x\\y");
  EXPECT_STREQ(src, "x/y");

  char small[3] = "zz";
  // "x\\y" needs 4 bytes with its terminator, but small has only 3, so small is expected to end up
  // as an empty string.
  EXPECT_EQ(slashes_to_backslashes(src, small, sizeof small), small);
  EXPECT_STREQ(small, "");
}

TEST(Paths, ValidNames) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"C:name", true}, {"name:stream", false}, {"a:", true},   {"", false},           {"dir\\file.txt", true},
      {"a\x1F", false}, {"a?b", false},         {"a*", false},  {"a<b", false},        {"a>b", false},
      {"a|b", false},   {"a\"b", false},        {"ab:", false}, {"caf\xC3\xA9", true},
  };
  // A ':' is valid only as the second character after a drive letter, so "a:" and "C:name" pass
  // while "ab:" and "name:stream" fail. Control characters and ? * < > | " fail, while UTF-8 bytes
  // such as "caf\xC3\xA9" pass.
  for (const Case& c : cases) EXPECT_EQ(is_valid_name(c.name), c.valid) << c.name;
}

TEST(Paths, MakeNameUsable) {
  struct Case {
    const char* name;
    bool strict;
    const char* usable;
  } cases[] = {
      {"a:b?c", false, "a:b_c"},     {"ab:c", false, "ab_c"},   {"a<b|c\"d", false, "a<b|c\"d"},
      {"a<b|c\"d", true, "a_b_c_d"}, {"x\x01y*", true, "x_y_"}, {"x\x01y", false, "x\x01y"},
  };
  // Non-strict mode replaces ? and * and a ':' that is not a drive colon, keeping < | " and
  // control characters. Strict mode replaces all of these with '_'.
  for (const Case& c : cases) {
    char buffer[NAME_SIZE];
    strcpy(buffer, c.name);
    make_name_usable(buffer, c.strict);
    EXPECT_STREQ(buffer, c.usable) << c.name;
    if (c.strict) {
      // Whatever strict mode produces must pass is_valid_name.
      EXPECT_TRUE(is_valid_name(buffer)) << c.name;
    }
  }
}

// Drive, UNC server\share and "\\\\?\\" prefixes, leading separators and leading ".." parts are
// removed. ".." inside the name removes the part before it. Parts such as "..y" and "..." are kept
// as ordinary names. "a\\.." stays as it is, which leaves_destination accepts because it resolves
// to the destination itself.
TEST(SafeRelativePath, KeepsNamesBelowTheDestination) {
  struct Case {
    const char* path;
    const char* safe;
  } cases[] = {
      {"C:\\dir\\file", "dir\\file"},
      {"\\\\server\\share\\a\\b", "a\\b"},
      {"..\\..\\x", "x"},
      {"a\\..\\b", "b"},
      {".\\x", "x"},
      {"x\\..y", "x\\..y"},
      {"...", "..."},
      {"..", ""},
      {"a\\..\\..", ""},
      {"a\\b\\..\\..\\..", ""},
      {".\\..", ""},
      {"a/../b", "b"},
      {"a\\../b", "b"},
      {"a/..\\b", "b"},
      {"../../etc/passwd", "etc/passwd"},
      {"/etc/passwd", "etc/passwd"},
      {"\\\\?\\C:\\x", "x"},
      {"\\\\server", "server"},
      {"//server/share/x", "server/share/x"},
      {"C:..\\x", "x"},
      {"C:D:\\x", "x"},
      {"C:\\\\srv\\share\\x", "x"},
      {"\\.\\.\\..\\x", "x"},
      {"....\\x", "x"},
      {"a\\..", "a\\.."},
      {"dir\\file.txt", "dir\\file.txt"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(safe_narrow(c.path), c.safe) << c.path;
    // The wide version must give the same result for every case.
    EXPECT_EQ(safe_wide(widen(c.path)), widen(c.safe)) << c.path;
  }
}

// Every name of up to seven characters from the characters that matter.
TEST(SafeRelativePath, NoShortNameEscapes) {
  // These five characters are the only ones the resolver treats specially, so they are enough to
  // build every interesting short name.
  const char alphabet[] = {'.', '\\', '/', 'a', ':'};
  std::string path;
  int escapes = 0;
  for (int length = 0; length <= 7; length++) {
    // total is 5^length. Summed over lengths 0 to 7, that is 97656 names.
    int total = 1;
    for (int i = 0; i < length; i++) total *= 5;
    for (int n = 0; n < total; n++) {
      path.clear();
      // The digits of n in base 5 pick each character. For example, n = 7 with length 2 gives
      // index 2 then 1, which is "/\\".
      for (int i = 0, rest = n; i < length; i++, rest /= 5) path += alphabet[rest % 5];
      std::string narrow = safe_narrow(path);
      std::u16string wide = safe_wide(widen(path));
      if (leaves_destination(narrow) || leaves_destination(wide)) {
        // Only the first five escapes are reported, to keep the output short, but every escape is
        // counted.
        if (++escapes <= 5) ADD_FAILURE() << path << " -> " << narrow;
      }
    }
  }
  EXPECT_EQ(escapes, 0);
}

TEST(SafeRelativePath, CopiesIntoTheSameBuffer) {
  char name[NAME_SIZE] = "C:\\..\\dir\\f.txt";
  // The same buffer is both source and destination, and the drive prefix and leading ".." are
  // still removed.
  safe_relative_path(name, name);
  EXPECT_STREQ(name, "dir\\f.txt");

  wchar wide[NAME_SIZE] = u"\\\\s\\h\\..\\..";
  // After the server and share are stripped, the two ".." parts remove "..\\..", which leaves
  // nothing.
  safe_relative_path_wide(wide, wide);
  EXPECT_EQ(std::u16string(wide), u"");
}

TEST(SafeRelativePath, DbcsTrailBackslashIsPartOfTheName) {
  SimulatedDbcs dbcs;
  // "\x83\\" is one character; the dots after it are part of the same name.
  EXPECT_EQ(safe_narrow("\x83\\..\\x"), "\x83\\..\\x");
  // The trailing backslash belongs to the two-byte character, so it survives after "a\\..\\" is
  // removed.
  EXPECT_EQ(safe_narrow("a\\..\\\x83\\"), "\x83\\");
}

TEST(Paths, SplitVersionSuffix) {
  char name[NAME_SIZE] = "file.txt;12";
  wchar wide[NAME_SIZE] = u"file.txt;12";
  // The digits after the ';' are returned, and with true the suffix is cut from both names.
  EXPECT_EQ(split_version_suffix(name, wide, true), 12u);
  EXPECT_STREQ(name, "file.txt");
  EXPECT_EQ(std::u16string(wide), u"file.txt");

  char kept[NAME_SIZE] = "a;3;7x";
  // Only the digits after the last ';' are read, up to the first non-digit. With false the name is
  // left as it is.
  EXPECT_EQ(split_version_suffix(kept, nullptr, false), 7u);
  EXPECT_STREQ(kept, "a;3;7x");

  char plain[NAME_SIZE] = "plain";
  // A name without ';' gives 0.
  EXPECT_EQ(split_version_suffix(plain, nullptr, true), 0u);

  char zero[NAME_SIZE] = "x;0";
  wchar wide_version[NAME_SIZE] = u"x;5";
  EXPECT_EQ(split_version_suffix(zero, wide_version, true), 5u);  // the narrow name gave 0
}

// One table drives both the narrow and the wide volume tests.
struct VolumeCase {
  const char* name;
  bool old_numbering;
  const char* next;
};

// With old numbering, the extension becomes .z00 and later counts up: z09 goes to z10, z99 to {00,
// e99 to f00, and 999 to A00. A missing, .exe or .SFX extension also starts at .z00. With new
// numbering, the number before the extension goes up while keeping its width, grows a digit on
// overflow (099 to 100), and the extension becomes .zep.
const VolumeCase VOLUME_CASES[] = {
    {"setup.exe", true, "setup.z00"},
    {"setup.part1.exe", false, "setup.part2.zep"},
    {"a.part1.zep", false, "a.part2.zep"},
    {"a.part9.zep", false, "a.part10.zep"},
    {"a.part099.zep", false, "a.part100.zep"},
    {"99.zep", false, "100.zep"},
    {"C:\\d\\a.part07.zep", false, "C:\\d\\a.part08.zep"},
    {"name.part2_01.zep", false, "name.part3_01.zep"},
    {"name.zep", true, "name.z00"},
    {"name.z00", true, "name.z01"},
    {"name.z09", true, "name.z10"},
    {"name.z99", true, "name.{00"},
    {"name.e99", true, "name.f00"},
    {"name.999", true, "name.A00"},
    {"name", true, "name.z00"},
    {"name.", true, "name.z00"},
    {"name.SFX", true, "name.z00"},
    {"name.a", true, "name.a00"},
    {"dir.1\\name", true, "dir.1\\name.z00"},
    {"abc.sfx", false, "bbc.zep"},  // no digit: the first character counts up
};

TEST(VolumeNames, NextVolume) {
  for (const VolumeCase& c : VOLUME_CASES) {
    // The eight spare characters leave room for the name to grow, as "name" does when it becomes
    // "name.z00".
    char name[NAME_SIZE + 8];
    strcpy(name, c.name);
    next_volume_name(name, c.old_numbering);
    EXPECT_STREQ(name, c.next) << c.name << (c.old_numbering ? " (old)" : " (new)");
  }
}

TEST(VolumeNames, WideNamesFollowTheSameRules) {
  struct WideCase {
    std::u16string name;
    bool old_numbering;
    std::u16string next;
  };
  std::vector<WideCase> cases;
  for (const VolumeCase& c : VOLUME_CASES) cases.push_back({widen(c.name), c.old_numbering, widen(c.next)});
  // Characters the ANSI code page may lack stay as they are around the number.
  const std::u16string folder = u"Z:\\\u65E5\u672C\u8A9E \u30D5\u30A9\u30EB\u30C0\\";
  const std::u16string setup = u"\u30BB\u30C3\u30C8\u30A2\u30C3\u30D7";
  cases.push_back({folder + setup + u".exe", true, folder + setup + u".z00"});
  cases.push_back({folder + setup + u".part1.exe", false, folder + setup + u".part2.zep"});
  cases.push_back({folder + setup + u".part9.zep", false, folder + setup + u".part10.zep"});
  // U+1F600 is a surrogate pair in UTF-16 and must stay intact next to the new suffix.
  cases.push_back({u"\u0394.1\\\u03A9\U0001F600", true, u"\u0394.1\\\u03A9\U0001F600.z00"});
  for (const WideCase& c : cases) {
    wchar name[NAME_SIZE + 8];
    // copy_text bounds the copy at NAME_SIZE, so the buffer keeps its eight spare characters.
    copy_text(name, c.name.c_str(), NAME_SIZE);
    next_volume_name(name, c.old_numbering);
    EXPECT_EQ(std::u16string(name), c.next) << (c.old_numbering ? "old" : "new") << " numbering";
  }
}

TEST(VolumeNames, NumberPosition) {
  struct Case {
    const char* name;
    int position;
  } cases[] = {
      {"name.part07.zep", 10}, {"name.part2_01.zep", 9}, {"99.zep", 1}, {"none.zep", 0}, {"1a.2b", 3},
      {"vol2_01.zep", 6},  // the earlier digit counts only after the name's first dot
  };
  for (const Case& c : cases) {
    char name[NAME_SIZE];
    strcpy(name, c.name);
    // The expected index is the last digit of the chosen number, such as 10 for the '7' in
    // "part07". Without any digit the index is 0.
    EXPECT_EQ(volume_number_position(name) - name, c.position) << c.name;
  }
}
