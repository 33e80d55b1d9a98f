/*
 * Tests the text helpers: OEM and ANSI conversions, in place and within the output size; ANSI to
 * UTF-16 and back, which fails on buffers that are too small; case-insensitive comparison with
 * explicit lengths; char_upper; lead bytes; and how far os::vformat may write. Buffers start
 * filled with '#' or "garbage", so any write beyond the stated size shows.
 */
#include <gtest/gtest.h>

#include <string>

#include "guarded_bytes.h"
#include "os_test_helpers.h"

namespace {

TEST(OsText, OemAndAnsiRoundTripHighBytesInPlace) {
  char text[8] = "x\x82y";  // room for an ANSI form longer than the OEM one
  // The same buffer serves as input and output, so the conversion must work in place.
  os::oem_to_ansi(text, text, sizeof text);
  std::string ansi = text;
  EXPECT_NE(ansi, "x\x82y") << "OEM 0x82 is another character in the ANSI code page";
  EXPECT_EQ(ansi.front(), 'x');
  EXPECT_EQ(ansi.back(), 'y');
  os::ansi_to_oem(text, text, sizeof text);
  EXPECT_STREQ(text, "x\x82y");
}

TEST(OsText, OemConversionsStayInsideTheOutput) {
  char out[4] = {'#', '#', '#', '#'};
  // A size of 3 allows 2 characters plus the terminator. out[3] must stay untouched.
  os::oem_to_ansi("abcdef", out, 3);
  EXPECT_STREQ(out, "ab");
  EXPECT_EQ(out[3], '#');
  // A size of 1 leaves room only for the terminator.
  os::ansi_to_oem("abcdef", out, 1);
  EXPECT_STREQ(out, "");
  out[0] = '#';
  os::oem_to_ansi("abc", out, 0);
  os::ansi_to_oem("abc", out, 0);
  EXPECT_EQ(out[0], '#') << "no room means nothing is written";
}

TEST(OsText, AnsiAndWideConvertWithTerminatorAndRefuseSmallBuffers) {
  wchar wide[8];
  // Four slots hold "abc" and its terminator. "abcd" needs 5, so the call fails rather than
  // cutting the text.
  ASSERT_TRUE(os::ansi_to_wide("abc", wide, 4));
  EXPECT_EQ(std::u16string(wide), u"abc");
  EXPECT_FALSE(os::ansi_to_wide("abcd", wide, 4));

  char narrow[8];
  ASSERT_TRUE(os::wide_to_ansi(u"abc", narrow, 4));
  EXPECT_STREQ(narrow, "abc");
  EXPECT_FALSE(os::wide_to_ansi(u"abcd", narrow, 4));

  // A character of the ANSI code page survives the trip through UTF-16.
  char upper[8] = {};
  // Converting an OEM byte gives a high ANSI byte without the test assuming any particular code
  // page.
  os::oem_to_ansi("\x82", upper, sizeof upper);
  ASSERT_TRUE(os::ansi_to_wide(upper, wide, 8));
  // A value of 0x80 or more shows the character left ASCII and was not dropped.
  EXPECT_GE(wide[0], 0x80);
  ASSERT_TRUE(os::wide_to_ansi(wide, narrow, 8));
  EXPECT_STREQ(narrow, upper);
}

TEST(OsText, CompareIgnoresCaseAndHonoursLengths) {
  struct Case {
    const char* a;
    int a_len;
    const char* b;
    int b_len;
    int expected;
  };
  // A length of -1 means the text runs to its terminator. With length 3, "abcX" and "ABCy" compare
  // only "abc". Results are expected as exactly -1, 0 or 1.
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

TEST(OsText, CompareIgnoresTheCaseOfLettersBeyondAscii) {
  std::string lower = ansi_of(u"\u00E4rger \u00E9t\u00E9"), upper = ansi_of(u"\u00C4RGER \u00C9T\u00C9");
  // If the round trip through UTF-16 changes the text, the code page cannot hold these letters.
  if (wide_of(lower) != u"\u00E4rger \u00E9t\u00E9") GTEST_SKIP() << "the ANSI code page lacks these letters";
  EXPECT_EQ(os::compare_nocase(lower.c_str(), -1, upper.c_str(), -1), 0);
  // Only case is ignored: an accented capital does not equal its plain letter.
  EXPECT_NE(os::compare_nocase(lower.c_str(), -1, ansi_of(u"\u00C4RGER ETE").c_str(), -1), 0);
}

TEST(OsText, CompareReadsNothingPastATerminator) {
  GuardedBytes text("ab", 3);  // "ab" ends right before a page that cannot be read
  ASSERT_NE(text.get(), nullptr);
  // The length of 100 runs past the unreadable page. Only stopping at the terminator keeps the
  // comparison from faulting.
  EXPECT_EQ(os::compare_nocase(text.get(), 100, "AB", 100), 0);
  EXPECT_EQ(os::compare_nocase(text.get(), 100, "abc", 100), -1);
  EXPECT_EQ(os::compare_nocase("abc", 100, text.get(), 100), 1);
}

TEST(OsText, CharUpperConvertsOneCharacter) {
  EXPECT_EQ(os::char_upper('a'), 'A');
  EXPECT_EQ(os::char_upper('Z'), 'Z');
  EXPECT_EQ(os::char_upper('5'), '5');
  EXPECT_EQ(os::char_upper(0), 0);
}

// UTF-8 has no lead bytes in the double-byte sense either.
TEST(OsText, OnlyADoubleByteCodePageHasLeadBytes) {
  // Outside double-byte code pages, no byte from 0 to 255 may count as a lead byte.
  if (os::ansi_max_char_size() == 2) GTEST_SKIP() << "the ANSI code page is double-byte";
  for (int c = 0; c < 256; c++) EXPECT_FALSE(os::is_dbcs_lead_byte(u8(c))) << c;
}

std::string format(int size, const char* pattern, ...) {
  // At least one byte is kept so &out[0] stays valid when size is 0.
  std::string out(size_t(size > 0 ? size : 1), '#');
  va_list args;
  va_start(args, pattern);
  int n = os::vformat(&out[0], size, pattern, args);
  va_end(args);
  // The return value must equal the length actually written, without the terminator. It must be 0
  // when there is no room.
  EXPECT_EQ(size_t(n), size > 0 ? strlen(out.c_str()) : 0);
  return size > 0 ? std::string(out.c_str()) : std::string();
}

TEST(OsText, FormatterKnowsTheCoreConversions) {
  EXPECT_EQ(format(64, "%s|%d|%u|%x|%08x|%c", "name", -12, 4000000000u, 0xBEEFu, 0x1Fu, 'q'),
            "name|-12|4000000000|beef|0000001f|q");
}

TEST(OsText, FormatterStaysInsideItsBuffer) {
  // A size of 6 allows 5 characters plus the terminator.
  EXPECT_EQ(format(6, "%s", "abcdefgh"), "abcde");
  EXPECT_EQ(format(1, "%s", "abc"), "");
  EXPECT_EQ(format(0, "%s", "abc"), "");
  // wvsprintfA stops at 1024 bytes, whatever room the caller offers.
  std::string long_text(3000, 'L');
  // The output is given far more room than the 3000 characters need, so only the formatter's own
  // limit can shorten the result.
  std::string result = format(4096, "%s", long_text.c_str());
  EXPECT_GE(result.size(), 1000u);
  EXPECT_LE(result.size(), 1024u);
}

}  // namespace
