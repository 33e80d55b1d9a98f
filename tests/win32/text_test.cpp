/*
 * Exercises the text helpers of the Windows layer: OEM/ANSI conversion in place and into short
 * buffers, ANSI/UTF-16 conversion with its size checks, length-limited case-insensitive
 * comparison, upper-casing, lead-byte detection and the bounds of the printf-style formatter. The
 * format helper fills its string with '#' so that writes past the terminator would show, and
 * checks the returned count against the text's length.
 */
#include <gtest/gtest.h>

#include <string>

#include "os_test_helpers.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

TEST(Win32Text, OemAndAnsiRoundTripHighBytesInPlace) {
  char text[] = "x\x82y";
  // Source and destination are the same buffer, so the conversion has to work in place.
  os::oem_to_ansi(text, text, sizeof text);
  EXPECT_NE(u8(text[1]), 0x82) << "OEM 0x82 is another byte in the ANSI code page";
  EXPECT_EQ(text[0], 'x');
  EXPECT_EQ(text[2], 'y');
  os::ansi_to_oem(text, text, sizeof text);
  EXPECT_STREQ(text, "x\x82y");
}

TEST(Win32Text, OemConversionsStayInsideTheOutput) {
  char out[4] = {'#', '#', '#', '#'};
  // A size of 3 leaves room for two characters and a terminator; out[3] staying '#' shows that
  // nothing was written past the size.
  os::oem_to_ansi("abcdef", out, 3);
  EXPECT_STREQ(out, "ab");
  EXPECT_EQ(out[3], '#');
  os::ansi_to_oem("abcdef", out, 1);
  EXPECT_STREQ(out, "");
}

TEST(Win32Text, AnsiAndWideConvertWithTerminatorAndRefuseSmallBuffers) {
  wchar wide[8];
  ASSERT_TRUE(os::ansi_to_wide("abc", wide, 4));
  EXPECT_EQ(std::u16string(wide), u"abc");
  // Four units fit "abc" plus its terminator; "abcd" needs five, so the call fails instead of
  // cutting the text.
  EXPECT_FALSE(os::ansi_to_wide("abcd", wide, 4));

  char narrow[8];
  ASSERT_TRUE(os::wide_to_ansi(u"abc", narrow, 4));
  EXPECT_STREQ(narrow, "abc");
  EXPECT_FALSE(os::wide_to_ansi(u"abcd", narrow, 4));

  // A character of the ANSI code page survives the trip through UTF-16.
  char upper[2] = {};
  os::oem_to_ansi("\x82", upper, sizeof upper);
  ASSERT_TRUE(os::ansi_to_wide(upper, wide, 8));
  EXPECT_GE(wide[0], 0x80);
  ASSERT_TRUE(os::wide_to_ansi(wide, narrow, 8));
  EXPECT_STREQ(narrow, upper);
}

TEST(Win32Text, CompareIgnoresCaseAndHonoursLengths) {
  struct Case {
    const char* a;
    int a_len;
    const char* b;
    int b_len;
    int expected;
  };
  // A length limits both texts: "abcX" and "ABCy" are equal over 3 characters, while "ab" ends
  // before 3 and sorts first.
  const Case cases[] = {
      {"readme.TXT", -1, "README.txt", -1, 0},
      {"alpha", -1, "beta", -1, -1},
      {"beta", -1, "alpha", -1, 1},
      {"abcX", 3, "ABCy", 3, 0},
      {"ab", 3, "abc", 3, -1},  // a text ending before the length differs
      {"", -1, "", -1, 0},
      {"a", -1, "", -1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(os::compare_nocase(c.a, c.a_len, c.b, c.b_len), c.expected) << c.a << " vs " << c.b;
}

TEST(Win32Text, CompareReadsNothingPastATerminator) {
  // "ab" ends right before a page that cannot be read.
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  DWORD page = system.dwPageSize;
  // Two pages are reserved with no access and only the first is committed, so any read past the
  // terminator at the end of that page faults.
  char* memory = static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(memory, nullptr);
  ASSERT_NE(VirtualAlloc(memory, page, MEM_COMMIT, PAGE_READWRITE), nullptr);
  // page - 3 makes "ab" and its terminator the last three readable bytes.
  char* text = memory + page - 3;
  memcpy(text, "ab", 3);
  EXPECT_EQ(os::compare_nocase(text, 100, "AB", 100), 0);
  EXPECT_EQ(os::compare_nocase(text, 100, "abc", 100), -1);
  VirtualFree(memory, 0, MEM_RELEASE);
}

TEST(Win32Text, CharUpperConvertsOneCharacter) {
  EXPECT_EQ(os::char_upper('a'), 'A');
  EXPECT_EQ(os::char_upper('Z'), 'Z');
  EXPECT_EQ(os::char_upper('5'), '5');
  EXPECT_EQ(os::char_upper(0), 0);
}

TEST(Win32Text, SingleByteCodePageHasNoLeadBytes) {
  // Only a single-byte code page promises that no byte is a lead byte, so other pages skip the
  // test.
  if (os::ansi_max_char_size() > 1) GTEST_SKIP() << "the ANSI code page is multi-byte";
  for (int c = 0; c < 256; c++) EXPECT_FALSE(os::is_dbcs_lead_byte(u8(c))) << c;
}

std::string format(int size, const char* pattern, ...) {
  std::string out(size_t(size > 0 ? size : 1), '#');
  va_list args;
  va_start(args, pattern);
  // With size 0 nothing may be written; the string still holds one '#', so &out[0] is a valid
  // pointer.
  int n = os::vformat(&out[0], size, pattern, args);
  va_end(args);
  // The returned count must equal the length actually written, and be 0 when no room was given.
  EXPECT_EQ(size_t(n), size > 0 ? strlen(out.c_str()) : 0);
  return size > 0 ? std::string(out.c_str()) : std::string();
}

TEST(Win32Text, FormatterKnowsTheCoreConversions) {
  EXPECT_EQ(format(64, "%s|%d|%u|%x|%08x|%c", "name", -12, 4000000000u, 0xBEEFu, 0x1Fu, 'q'),
            "name|-12|4000000000|beef|0000001f|q");
}

TEST(Win32Text, FormatterStaysInsideItsBuffer) {
  EXPECT_EQ(format(6, "%s", "abcdefgh"), "abcde");
  EXPECT_EQ(format(1, "%s", "abc"), "");
  EXPECT_EQ(format(0, "%s", "abc"), "");
  // wvsprintfA stops at 1024 bytes, whatever room the caller offers.
  std::string long_text(3000, 'L');
  std::string result = format(4096, "%s", long_text.c_str());
  EXPECT_GE(result.size(), 1000u);
  EXPECT_LE(result.size(), 1024u);
}

}  // namespace
