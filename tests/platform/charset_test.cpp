/*
 * Tests the character-set helpers: UTF-8 to UTF-16 decoding and where it stops, little-endian byte
 * copies of wide strings, OEM, ANSI, wide and narrow conversion, double-byte stepping and
 * searching, case-insensitive comparison and the plain-ASCII check. Inputs are copied into buffers
 * holding the bytes and one terminator, so a read beyond the terminator falls outside the
 * allocation. One Dbcs test rebuilds the shared dbcs_table and restores it by hand; the other two
 * hold a SimulatedDbcs for their whole body.
 */
#include "platform/charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paths.h"
#include "simulated_dbcs.h"

namespace {

// Exactly sized buffers, so that AddressSanitizer sees any read past the end.
std::vector<char> exact_text(const std::string& bytes) {
  std::vector<char> text(bytes.begin(), bytes.end());
  text.push_back(0);
  return text;
}

std::u16string decode_utf8(const std::string& bytes, int units) {
  std::vector<char> src = exact_text(bytes);
  // Filling with 0xAAAA means the result reads correctly only if utf8_to_wide writes a terminator
  // within units, because the string is built by reading up to the first zero.
  std::vector<wchar> dst(size_t(units), wchar(0xAAAA));
  utf8_to_wide(src.data(), dst.data(), units);
  return std::u16string(dst.data());
}

}  // namespace

// units counts the terminator, so 4 units hold "abc", and a surrogate pair is written only if both
// halves and the terminator fit: with 3 units, "a" plus a pair gives "a". Decoding stops at the
// first bad or cut-short sequence and keeps what came before it, while overlong and surrogate
// encodings are decoded to their value.
TEST(Utf8ToWide, DecodesAndStopsAsDesigned) {
  struct Case {
    const char* what;
    std::string bytes;
    int units;
    std::u16string expected;
  } cases[] = {
      {"ascii", "abc", 16, u"abc"},
      {"two bytes", "\xC3\xBC", 16, u"\u00FC"},
      {"three bytes", "\xE2\x82\xAC", 16, u"\u20AC"},
      {"four bytes become a surrogate pair", "\xF0\x9F\x98\x80", 16, u"\xD83D\xDE00"},
      {"lead byte before the terminator", std::string("ab\xC3"), 16, u"ab"},
      {"lead byte before a non-continuation", "ab\xC3\x41", 16, u"ab"},
      {"three-byte sequence cut short", "x\xE2\x82", 16, u"x"},
      {"four-byte sequence cut short", "x\xF0\x9F\x98", 16, u"x"},
      {"lone continuation byte", "a\x80z", 16, u"a"},
      {"five-byte form stops at once", "\xF8\x88\x80\x80\x80", 16, u""},
      {"above U+10FFFF", "a\xF4\x90\x80\x80", 16, u"a"},
      {"room for 3 characters", "abcde", 4, u"abc"},
      {"no half surrogate pair", "a\xF0\x9F\x98\x80", 3, u"a"},
      {"pair fits exactly", "a\xF0\x9F\x98\x80", 4, u"a\xD83D\xDE00"},
      {"room for the terminator only", "abc", 1, u""},
      {"overlong forms keep their value", "\xC0\xAF", 16, u"/"},
      {"encoded surrogates keep their value", "\xED\xA0\x80", 16, u"\xD800"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_utf8(c.bytes, c.units), c.expected) << c.what;
}

// With no room at all, not even the terminator is written, so the guard unit keeps 0x1234.
TEST(Utf8ToWide, ZeroRoomWritesNothing) {
  wchar guard = 0x1234;
  utf8_to_wide("abc", &guard, 0);
  EXPECT_EQ(guard, 0x1234);
}

TEST(LeBytes, RoundTripStopsAtTerminator) {
  const wchar wide[] = {0x0041, 0x20AC, 0, 0x7777};
  u8 bytes[8];
  memset(bytes, 0xEE, sizeof bytes);
  // With a count of 4 the copy stops after the terminator: 'A' gives 41 00, U+20AC gives AC 20
  // with the low byte first, the zero gives 00 00, and the last two bytes keep 0xEE.
  wide_to_le_bytes(wide, bytes, 4);
  const u8 expected[] = {0x41, 0x00, 0xAC, 0x20, 0x00, 0x00, 0xEE, 0xEE};
  EXPECT_EQ(0, memcmp(bytes, expected, sizeof bytes));

  wchar back[4] = {9, 9, 9, 9};
  le_bytes_to_wide(bytes, back, 4);
  EXPECT_EQ(std::u16string(back), u"A\u20AC");
  EXPECT_EQ(back[3], 9);  // nothing written after the terminator
}

// When the count runs out before any zero unit, no terminator is added and wide[2] keeps 9, so the
// caller has to terminate the result.
TEST(LeBytes, FullCountAddsNoTerminator) {
  const u8 bytes[] = {'a', 0, 'b', 0};
  wchar wide[3] = {9, 9, 9};
  le_bytes_to_wide(bytes, wide, 2);
  EXPECT_EQ(wide[0], 'a');
  EXPECT_EQ(wide[1], 'b');
  EXPECT_EQ(wide[2], 9);
}

TEST(CodePages, OemNamesBecomeAnsiAndBack) {
  // OEM 0x81 is u-umlaut; comparing through UTF-16 holds for any ANSI code page.
  char name[NAME_SIZE] = "f\x81r.txt";
  // Source and destination are the same buffer, so the conversion must work in place.
  oem_to_ansi(name, name);
  wchar wide[NAME_SIZE];
  ASSERT_TRUE(to_wide(name, wide, NAME_SIZE));
  EXPECT_EQ(std::u16string(wide), u"f\u00FCr.txt");

  ansi_to_oem(name, name);
  EXPECT_STREQ(name, "f\x81r.txt");
  EXPECT_STREQ(oem_to_ansi_for_display("plain"), "plain");
}

TEST(CodePages, WideAndNarrowRoundTrip) {
  wchar wide[NAME_SIZE];
  char narrow[NAME_SIZE];
  ASSERT_TRUE(to_wide("abc", wide, NAME_SIZE));
  EXPECT_EQ(std::u16string(wide), u"abc");
  ASSERT_TRUE(to_narrow(wide, narrow, NAME_SIZE));
  EXPECT_STREQ(narrow, "abc");
  // "abcdef" needs 7 units with its terminator but only 4 are given, so both directions report
  // failure.
  EXPECT_FALSE(to_wide("abcdef", wide, 4));  // does not fit
  EXPECT_FALSE(to_narrow(u"abcdef", narrow, 4));
}

TEST(CodePages, OemUpperCharUppercasesLettersOnly) {
  EXPECT_EQ(oem_upper_char('c'), 'C');
  EXPECT_EQ(oem_upper_char('C'), 'C');
  EXPECT_EQ(oem_upper_char('1'), '1');
  EXPECT_EQ(oem_upper_char(':'), ':');
}

TEST(Dbcs, SingleByteCodePageStepsByOne) {
  // build_dbcs_table reads the current code page; the test expects a single-byte one. Byte 0 is
  // skipped because it would end the text at once. The table is restored before the check, so a
  // failure does not leave the rebuilt table in place for later tests.
  DbcsTable saved = dbcs_table;
  build_dbcs_table();
  bool all_single = true;
  for (int b = 1; b < 256; b++) {
    char text[3] = {char(b), 'x', 0};
    all_single &= next_char(text) == text + 1;
  }
  dbcs_table = saved;
  EXPECT_TRUE(all_single);
}

TEST(Dbcs, TrailBytesNeverMatch) {
  SimulatedDbcs dbcs;
  // 0x83 0x5C is one character whose trail byte equals '\'.
  const char text[] = "a\x83\\b\\c\\\x83\\";
  // The bytes are a, 83 5C, b, 5C, c, 5C, 83 5C: the first backslash that is not a trail byte is
  // at offset 4 and the last at offset 6, while offset 8 is a trail byte.
  EXPECT_EQ(find_char(text, '\\'), text + 4);
  EXPECT_EQ(find_last_char(text, '\\'), text + 6);
  EXPECT_EQ(find_char("\x83\\", '\\'), nullptr);
  EXPECT_EQ(find_last_char("abc", '\\'), nullptr);
}

TEST(Dbcs, LeadByteBeforeTerminatorStaysInside) {
  SimulatedDbcs dbcs;
  std::vector<char> text = exact_text("ab\x83");
  // A lead byte directly before the terminator moves by one byte onto the terminator, not by two
  // past it, and point_to_last_char returns that lead byte.
  EXPECT_EQ(next_char(text.data() + 2), text.data() + 3);
  EXPECT_EQ(find_char(text.data(), 'z'), nullptr);
  EXPECT_EQ(point_to_last_char(text.data()), text.data() + 2);
}

TEST(CompareNocase, IgnoresLetterCase) {
  // The results are exactly -1, 0 and 1, not just their signs.
  EXPECT_EQ(compare_nocase("ReadMe.TXT", "readme.txt"), 0);
  EXPECT_EQ(compare_nocase("a", "b"), -1);
  EXPECT_EQ(compare_nocase("b", "A"), 1);
  EXPECT_EQ(compare_nocase("", ""), 0);
}

TEST(CompareNocase, PrefixOfNCharacters) {
  struct Case {
    std::string a, b;
    int n;
    bool equal;
  } cases[] = {
      {"abcX", "ABCy", 3, true}, {"abc", "abd", 3, false}, {"docs", "DOCS\\a", 4, true},
      {"ab", "abc", 3, false},   {"abc", "ab", 3, false},  {"ab", "ab", 3, false},  // ends before n
      {"", "anything", 0, true},
  };
  // A string that ends before n characters never counts as equal, even when both are "ab"; with n
  // equal to 0 anything matches.
  for (const Case& c : cases) {
    std::vector<char> a = exact_text(c.a), b = exact_text(c.b);
    EXPECT_EQ(compare_nocase_n(a.data(), b.data(), c.n) == 0, c.equal) << c.a << " / " << c.b << " / " << c.n;
  }
}

TEST(PlainAscii, OnlyPrintableSevenBitCharacters) {
  // DEL (0x7F) is accepted, while control characters such as tab and 0x1F and any byte or unit
  // above 0x7F are rejected, in both the narrow and the wide form.
  EXPECT_TRUE(is_plain_ascii(""));
  EXPECT_TRUE(is_plain_ascii("Setup 1.0\\x~\x7F"));
  EXPECT_FALSE(is_plain_ascii("tab\there"));
  EXPECT_FALSE(is_plain_ascii("caf\xC3\xA9"));
  EXPECT_TRUE(is_plain_ascii(u"abc"));
  EXPECT_FALSE(is_plain_ascii(u"\u00E9"));
  EXPECT_FALSE(is_plain_ascii(u"a\x1F"));
}
