/*
 * Tests how Unicode file names are read and written. PackedNameDecoder expands the compact form
 * against the narrow name. pack::encode_name chooses between the UTF-8 form and the compact form.
 * ArchiveReader reads both forms from real headers built with raw_archive. The decoder tests give
 * the narrow name in a zero-padded field and read the wide output up to its first zero.
 */
#include "archive/unicode_name.h"

#include <gtest/gtest.h>

#include <string>

#include "archive/archive_reader.h"
#include "pack/name_encoding.h"
#include "raw_archive.h"
#include "support/temp_dir.h"
#include "support/test_ops.h"

namespace {

// The field is padded with zeros to 4096 + 8 bytes, so the decoder can read narrow bytes past the
// end of the name. The result is read up to the first zero in out, so capacity bounds it.
std::u16string decode(const std::string& name8, const Bytes& encoded, size_t capacity = NAME_SIZE) {
  std::vector<uint8_t> field(name8.begin(), name8.end());
  field.resize(4096 + 8, 0);
  std::vector<wchar> out(capacity);
  PackedNameDecoder decoder;
  decoder.decode(field.data(), encoded.data(), encoded.size(), out.data(), capacity);
  return std::u16string(out.data());
}

TEST(PackedNameDecoder, DecodesTheModesOfTheCompactForm) {
  // U+0410 is the high byte 0x04 placed above 0x10, and the remaining "yz" matches the narrow name
  // at the same positions.
  EXPECT_EQ(decode("xyz", {0x04, 0x70, 0x10, 0x00}), u"\u0410yz");
  // mode 0, mode 2 and a corrected run: 0x00 'a' | 0x2B 0x20 | run of 2 from "..cd" + 1 with high 0x04
  EXPECT_EQ(decode("abcd", {0x04, 0x2C, 'a', 0x2B, 0x20, 0x80, 0x01}), u"a\u202B\u0464\u0465");
}

// The first byte is the high byte, and each group is a mode byte 0x00 with four literals, so 400
// groups ask for 1600 characters. In both cases the result is one shorter than the capacity, since
// the last slot holds the terminator.
TEST(PackedNameDecoder, OutputIsCutToTheCapacity) {
  Bytes encoded = {0x00};
  for (int i = 0; i < 400; i++) {
    encoded.push_back(0x00);  // four mode-0 items
    for (int k = 0; k < 4; k++) encoded.push_back('a');
  }
  EXPECT_EQ(decode("", encoded).size(), 1023u);
  EXPECT_EQ(decode("", encoded, 10).size(), 9u);
}

TEST(PackedNameDecoder, RunPastTheNarrowNameStopsAtItsTerminator) {
  // The run asks for more characters than "ab" holds, and copying ends at the narrow name's zero
  // instead of pulling in the padding.
  EXPECT_EQ(decode("ab", {0x00, 0xC0, 0x05}), u"ab");
}

// Without even the high byte nothing is decoded, and the narrow name is not used as a fallback.
TEST(PackedNameDecoder, EmptyEncodingGivesAnEmptyName) { EXPECT_EQ(decode("abc", {}), u""); }

// Each encoded field is padded as in decode and read back with read_unicode_name, with its full
// length given as both sizes. A field with no zero byte is reported as UTF-8 and any other as
// compact.
TEST(NameEncoding, CompactFormRoundTripsThroughTheDecoder) {
  const std::u16string names[] = {u"plain.txt", u"r\u00e9sum\u00e9.txt", u"\u65e5\u672c\u8a9e\\\u6587\u66f8.doc",
                                  u"\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430.bin",
                                  u"mixed \u00e9\u65e5\u0410 \U0001F600.txt"};
  for (const std::u16string& name : names) {
    pack::EncodedName encoded = pack::encode_name(name);
    // Names that encode_name gives no Unicode part, such as pure ASCII ones, have nothing to
    // round-trip.
    if (!encoded.has_unicode) continue;
    std::string field(encoded.field.begin(), encoded.field.end());
    size_t zero = field.find('\0');
    char name8[NAME_SIZE] = {};
    wchar wide[NAME_SIZE] = {};
    std::vector<uint8_t> padded(encoded.field);
    padded.resize(4096 + 8, 0);
    read_unicode_name(padded.data(), encoded.field.size(), encoded.field.size(), name8, wide);
    EXPECT_EQ(std::u16string(wide), name) << "form: " << (zero == std::string::npos ? "utf-8" : "compact");
  }
}

// The form is told apart by counting zero bytes: none for UTF-8, and one for the compact form
// after its narrow name.
TEST(NameEncoding, WriterPicksTheSmallerUnicodeForm) {
  pack::EncodedName latin = pack::encode_name(u"caf\u00e9.txt");
  EXPECT_TRUE(latin.has_unicode);
  EXPECT_EQ(std::count(latin.field.begin(), latin.field.end(), 0), 0);  // UTF-8 is shorter
  pack::EncodedName kana = pack::encode_name(u"\u3072\u3089\u304c\u306a\u306e\u306a\u307e\u3048");
  EXPECT_EQ(std::count(kana.field.begin(), kana.field.end(), 0), 1);  // compact is shorter
  EXPECT_FALSE(pack::encode_name(u"ascii.txt").has_unicode);
}

// Both entries set flag 0x0200. The first holds UTF-8 bytes with no zero, and the second holds a
// narrow name and a zero with nothing after it. The reader must turn the slash into a backslash
// and fill both the wide and the narrow name from the UTF-8. For the empty compact part it must
// leave the wide name empty and clear the flag.
TEST(UnicodeHeader, ReaderTakesEitherFormAndDropsAnEmptyOne) {
  TempDir dir;
  TestOps ops;
  RawEntry utf8;
  utf8.flags |= 0x0200;
  utf8.name = bytes_of("d/\xc3\xa9t\xc3\xa9.txt");
  RawEntry empty_compact;
  empty_compact.flags |= 0x0200;
  empty_compact.name = bytes_of("plain.txt");
  empty_compact.name.push_back(0);
  Bytes bytes = archive_of({entry_block(utf8), entry_block(empty_compact)});
  std::string path = dir / "u.zep";
  write_file(path, std::string(bytes.begin(), bytes.end()));
  ArchiveReader r;
  ASSERT_TRUE(r.open(path.c_str(), nullptr));
  ASSERT_TRUE(r.VerifyArchive(false));
  ASSERT_GT(r.ReadNextHeader(), 0);
  EXPECT_EQ(std::u16string(r.file_head.wide_name), u"d\\\u00e9t\u00e9.txt");
  EXPECT_STREQ(r.file_head.name, "d\\\x82t\x82.txt");  // the OEM form of the name
  // Moves to the second entry before its header is read.
  r.SkipToNextBlock();
  ASSERT_GT(r.ReadNextHeader(), 0);
  EXPECT_EQ(r.file_head.wide_name[0], 0);
  EXPECT_FALSE(r.file_head.flags & 0x0200);
}

}  // namespace
