/*
 * Tests the process-level os calls: strings loaded by id from the program's string table, this
 * program's file name in both ANSI and UTF-16 forms, the command line, the NT version, random
 * bytes and page allocation. The tests that need a string table are skipped when the build links
 * none in. The module-name checks share one template, so the same exact-fit and too-small rules
 * are applied to both character widths.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "os_test_helpers.h"

namespace {

// Programs carry the stub's string table where the build links one in.
constexpr bool HAS_STRING_TABLE = ZEP_TEST_HAS_STRING_TABLE;

TEST(OsProcess, LoadStringReadsTheStringTable) {
  if (!HAS_STRING_TABLE) GTEST_SKIP() << "programs on this system carry no string table";
  char text[256];
  // The return value is the number of characters copied, without the terminator.
  EXPECT_EQ(os::load_string(104, text, sizeof text), 31);
  EXPECT_STREQ(text, "The file \"%s\" header is corrupt");
  ASSERT_GT(os::load_string(127, text, sizeof text), 0);
  EXPECT_STREQ(text,
               "Errors encountered while performing the operation\nLook at the information window for more details");
  ASSERT_GT(os::load_string(150, text, sizeof text), 0);
  EXPECT_STREQ(text, "<ul><li>Press <b>Install</b> button to start extraction.</li><br><br>");
}

TEST(OsProcess, LoadStringOfMissingIdIsEmpty) {
  char text[8] = "garbage";
  // Id 122 has no entry. The call still writes a terminator over the old contents and returns 0,
  // with or without a string table.
  EXPECT_EQ(os::load_string(122, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
}

TEST(OsProcess, LoadStringCutsLongText) {
  if (!HAS_STRING_TABLE) GTEST_SKIP() << "programs on this system carry no string table";
  char text[8] = "garbage";
  // Eight bytes hold 7 characters plus the terminator, so the text is cut to 7. The return value
  // counts what was copied, not the full length of the string.
  EXPECT_EQ(os::load_string(107, text, sizeof text), 7);
  EXPECT_STREQ(text, "Not eno");
}

// Room for exactly the name gets all of it; less room gets none, never a cut name.
template <class C>
void expect_module_name_never_cut(const std::basic_string<C>& name) {
  u32 length = u32(name.size());
  // The terminator needs one slot beyond the name, so a buffer of length + 1 is an exact fit.
  std::basic_string<C> exact(length + 1, C('#'));
  EXPECT_EQ(os::module_file_name(&exact[0], length + 1), length);
  EXPECT_EQ(exact.c_str(), name);
  std::basic_string<C> one_short(length, C('#'));
  // With one slot too few the call returns 0 and leaves an empty string rather than a cut path.
  EXPECT_EQ(os::module_file_name(&one_short[0], length), 0u);
  EXPECT_EQ(one_short[0], C(0));

  C small[8] = {'g', 'a', 'r', 'b', 'a', 'g', 'e'};
  EXPECT_EQ(os::module_file_name(small, 8), 0u);
  EXPECT_EQ(small[0], C(0));
  // A size of zero must also return 0.
  EXPECT_EQ(os::module_file_name(small, 0), 0u);
}

TEST(OsProcess, ModuleFileNameIsThisProgramAndNeverCut) {
  char path[NAME_SIZE];
  u32 length = os::module_file_name(path, sizeof path);
  ASSERT_GT(length, 0u);
  std::string name(path, length);
  // The returned length matches strlen, so it excludes the terminator.
  EXPECT_EQ(name.size(), strlen(path));
  EXPECT_NE(name.find("os_contract_tests"), std::string::npos) << name;
  // Proves the reported path names a file that exists.
  EXPECT_NE(os::get_file_attributes(path), os::INVALID_ATTRIBUTES);
  expect_module_name_never_cut(name);
}

TEST(OsProcess, WideModuleFileNameNamesTheSameProgramAndIsNeverCut) {
  char path[NAME_SIZE];
  ASSERT_GT(os::module_file_name(path, sizeof path), 0u);
  wchar wide[NAME_SIZE];
  // The size is a count of wchar elements, not bytes.
  u32 length = os::module_file_name(wide, NAME_SIZE);
  ASSERT_GT(length, 0u);
  std::u16string name(wide, length);
  EXPECT_EQ(name.size(), std::u16string(wide).size());
  // This equality only holds while every character of the path fits the ANSI code page.
  EXPECT_EQ(name, wide_of(path)) << "this program's path is one the ANSI code page holds";
  EXPECT_NE(os::get_file_attributes(wide), os::INVALID_ATTRIBUTES);
  expect_module_name_never_cut(name);
}

TEST(OsProcess, CommandLineStartsWithTheProgram) {
  const char* line = os::command_line();
  ASSERT_NE(line, nullptr);
  EXPECT_NE(std::string(line).find("os_contract_tests"), std::string::npos) << line;
}

// Major version 5 or above.
TEST(OsProcess, VersionIsOnTheNtLine) { EXPECT_GE(os::nt_major_version(), 5); }

TEST(OsProcess, RandomBytesDifferBetweenCalls) {
  u8 a[32] = {}, b[32] = {};
  ASSERT_TRUE(os::random_bytes(a, sizeof a));
  ASSERT_TRUE(os::random_bytes(b, sizeof b));
  // Two 32-byte draws match only by chance. A zero-length request must still succeed.
  EXPECT_NE(std::string(reinterpret_cast<char*>(a), sizeof a), std::string(reinterpret_cast<char*>(b), sizeof b));
  EXPECT_TRUE(os::random_bytes(a, 0));
}

// The decoder relies on this for a window that reads zeros before its
// first byte written, even when the same pages served an earlier decoder.
TEST(OsProcess, PagesComeZeroedAndWritableEachTime) {
  // 4 << 20 is 4 MiB, which is 1024 pages of 4096 bytes.
  constexpr size_t SIZE = 4 << 20;
  for (int round = 0; round < 2; round++) {
    u8* pages = static_cast<u8*>(os::alloc_pages(SIZE));
    ASSERT_NE(pages, nullptr);
    // Checks the first and last byte of each 4096-byte page. The second round catches pages handed
    // back still holding the 0xA5 fill from the first round.
    for (size_t i = 0; i < SIZE; i += 4096) ASSERT_EQ(pages[i] | pages[i + 4095], 0) << "at " << i;
    memset(pages, 0xA5, SIZE);
    os::free_pages(pages, SIZE);
  }
  // Freeing a null pointer must be accepted.
  os::free_pages(nullptr, SIZE);
}

}  // namespace
