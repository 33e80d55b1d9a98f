// Hand-built streams for the decoder's edge cases.
#include <gtest/gtest.h>

#include "lz_script.h"
#include "reference_decoder.h"
#include "support/decode_rig.h"

using namespace lz;

TEST(LzDecoder, DecodesLiteralsAndMatchesUpToTheEndMarker) {
  Script s;
  s.literals("abcde");
  s.match(7, 5);
  s.short_match(3);
  s.w.repeat_last();
  s.copy(2, 3);
  s.w.end_of_file();
  s.w.literals("not decoded");
  DecodeRig rig;
  EXPECT_EQ(rig.decode(s.packed(), ANY_SIZE), s.expected);
  EXPECT_EQ(rig.sink.written(), s.expected.size());
}

TEST(LzDecoder, OnlyVersions29And36AreDecoded) {
  Script s;
  s.literals("xyz");
  s.w.end_of_file();
  DecodeRig rig;
  for (int version : {20, 26, 0, 37}) EXPECT_EQ(rig.decode(s.packed(), ANY_SIZE, false, version), "") << version;
  EXPECT_EQ(rig.decode(s.packed(), ANY_SIZE, false, 36), "xyz");
}

TEST(LzDecoder, RepeatOfLastMatchBeforeAnyMatchDoesNothing) {
  Script s;
  s.literals("a");
  s.w.repeat_last();
  s.literals("b");
  s.w.end_of_file();
  DecodeRig rig;
  EXPECT_EQ(rig.decode(s.packed(), ANY_SIZE), "ab");
}

// New matches from distance 8,192 copy one byte more than coded, from
// 262,144 two; recent-distance matches never do.
TEST(LzDecoder, LongDistancesLengthenNewMatches) {
  Script s;
  s.fill(262144 + 300);
  for (u32 distance : {8191u, 8192u, 262143u, 262144u}) {
    s.match(20, distance);
    s.recent(0, 20, distance);
    s.literals("|");
  }
  s.w.end_of_file();
  DecodeRig rig;
  EXPECT_EQ(rig.decode(s.packed(), ANY_SIZE), s.expected);
}

// Slot 9 (distances 25-32) reads its 3 extra bits directly; slot 10
// (33-48) takes all 4 from the low-distance table, slot 12 one bit directly
// and 4 from the table. A mix-up desynchronises the stream.
TEST(LzDecoder, LowDistanceBitsComeFromTheTableAboveSlot9) {
  Script s;
  s.fill(300);
  for (u32 distance : {25u, 32u, 33u, 40u, 48u, 49u, 65u, 96u, 97u}) s.match(3, distance);
  s.literals("end");
  s.w.end_of_file();
  DecodeRig rig;
  EXPECT_EQ(rig.decode(s.packed(), ANY_SIZE), s.expected);
}

// Symbol 16 of the low-distance table reuses the previous low bits for the
// present distance and the next 15 long ones; short and direct distances do
// not count.
TEST(LzDecoder, LowDistanceRepeatCoversSixteenLongDistances) {
  Script s;
  s.fill(5000);
  s.match(4, 100 + 16 * 3 + 5);  // low bits 100 + 5 - 1 = 104: 8
  u32 low = (100 + 16 * 3 + 5 - 1) & 15;
  s.match(4, 16 * 20 + low + 1, true);
  for (int i = 0; i < 15; i++) {
    s.match(5, 16 * (30 + i) + low + 1);
    s.short_match(7);
    s.match(3, 20);
  }
  s.match(6, 16 * 40 + 3 + 1);  // a low code again
  s.literals("!");
  s.w.end_of_file();
  DecodeRig rig;
  EXPECT_EQ(rig.decode(s.packed(), ANY_SIZE), s.expected);
}

TEST(LzDecoder, RecentDistancesRotateToTheFront) {
  Script s;
  s.fill(1000);
  s.match(3, 101);
  s.match(3, 202);
  s.short_match(7);
  s.match(3, 404);      // recent: 404, 7, 202, 101
  s.recent(3, 4, 101);  // 101, 404, 7, 202
  s.recent(2, 5, 7);    // 7, 101, 404, 202
  s.recent(0, 6, 7);
  s.recent(3, 7, 202);
  s.w.repeat_last();
  s.copy(7, 202);
  s.w.end_of_file();
  DecodeRig rig;
  EXPECT_EQ(rig.decode(s.packed(), ANY_SIZE), s.expected);
}

TEST(LzDecoder, MatchesWrapAroundTheWindowEnd) {
  Script s;
  s.fill(WINDOW_SIZE - 5);
  s.match(10, 300);  // the destination wraps
  s.match(12, 8);    // the source wraps
  s.match(258, 1);
  s.literals("end");
  s.w.end_of_file();
  DecodeRig rig;
  std::string out = rig.decode(s.packed(), ANY_SIZE);
  ASSERT_EQ(out.size(), s.expected.size());
  EXPECT_TRUE(out == s.expected);
}

// A match that exactly fills the free room brings win_pos round to
// flushed_pos; the window is then full, not empty, and must be written out
// rather than overwritten.
TEST(LzDecoder, MatchFillingTheWindowExactlyIsNotLost) {
  Script s;
  s.fill(WINDOW_SIZE - MAX_MATCH);
  s.match(MAX_MATCH, 251 * 1045);  // distance >= 0x40000: two extra bytes
  s.literals("end" + std::string(40, '.'));
  s.w.end_of_file();
  DecodeRig rig;
  std::string out = rig.decode(s.packed(), ANY_SIZE);
  ASSERT_EQ(out.size(), s.expected.size());
  EXPECT_TRUE(out == s.expected);

  ReferenceDecoder reference;
  reference.decode_file(s.packed(), ANY_SIZE, false);
  EXPECT_TRUE(reference.output == s.expected);
}

// The output stops at dest_size while written_size counts on; decoding
// itself stops only at a flush check that finds written_size past
// dest_size. Here dest_size is what the first flush writes, so the second
// check stops it. What the file left undecoded never reaches the window, as
// the next solid file shows. (The first file moves the flush points away
// from the window end.)
TEST(LzDecoder, OutputPastDestSizeIsCutAndStopsAtTheNextFlushCheck) {
  Script first;
  first.fill(2000000);
  first.w.end_of_file();
  DecodeRig rig;
  EXPECT_EQ(rig.decode(first.packed(), 5), first.expected.substr(0, 5));
  EXPECT_EQ(rig.sink.written(), 5u);

  const u32 flush_size = WINDOW_SIZE - (MAX_MATCH - 1);  // the next check flushes
  Script big(false);
  big.fill(flush_size);
  big.fill(flush_size);
  std::string before_stop = big.expected.substr(big.expected.size() - 3);
  big.literals("XYZ");
  big.literals(std::string(40, '.'));  // keeps the stop away from the input's careful tail
  big.w.end_of_file();
  EXPECT_TRUE(rig.decode(big.packed(), flush_size, true) == big.expected.substr(0, flush_size));

  Script next(false);
  next.expected = big.expected.substr(0, big.expected.size() - 43);
  next.match(3, 3);
  next.w.end_of_file();
  EXPECT_EQ(rig.decode(next.packed(), ANY_SIZE, true), before_stop);
}

// Without an end marker the decoder goes on over the zeros beyond the data
// (9-bit codes of literal 0 here) for every symbol that starts at or before
// the end of the valid bytes.
TEST(LzDecoder, StreamWithoutEndMarkerDecodesUntilThePositionPassesTheData) {
  Script s;
  s.literals("abc");
  std::vector<u8> packed = s.packed();
  std::string expected = "abc";
  for (u32 start = s.w.bits.bit_count(); start / 8 <= packed.size(); start += 9) expected += '\0';
  ASSERT_GE(expected.size(), 4u);
  DecodeRig rig;
  EXPECT_EQ(rig.decode(packed, ANY_SIZE), expected);
}

// A read failure (a missing next volume) stops decoding at the next refill
// and passes on what was decoded; the end of the data does not stop it.
TEST(LzDecoder, ReadFailureStopsDecodingWhereTheEndOfTheDataDoesNot) {
  Script s;
  s.fill(3000);
  s.w.end_of_file();
  DecodeRig rig;
  EXPECT_EQ(rig.decode(s.packed(), ANY_SIZE), s.expected);
  rig.source.fails_at_end = true;
  std::string cut = rig.decode(s.packed(), ANY_SIZE);
  EXPECT_GT(cut.size(), 0u);
  EXPECT_LT(cut.size(), s.expected.size());
  EXPECT_EQ(cut, s.expected.substr(0, cut.size()));
}

TEST(LzDecoder, EndMarkerDecidesWhetherTheNextSolidFileBringsTables) {
  DecodeRig rig;
  Script first;
  first.literals("one");
  first.w.end_of_file(false);
  EXPECT_EQ(rig.decode(first.packed(), ANY_SIZE), "one");

  // Bits 00: the next file continues with the same tables, window and distances.
  Script second(false);
  second.expected = "one";
  second.literals("two");
  second.match(3, 6);
  second.w.end_of_file(true);
  EXPECT_EQ(rig.decode(second.packed(), ANY_SIZE, true), "twoone");

  // Bits 01: the next file starts with a table set (here a different one).
  TableLengths other = TableLengths::uniform();
  for (u32 i = 0; i < 128; i++) other.v[i] = 10;
  for (u32 i = 128; i < 256; i++) other.v[i] = 0;
  Script third(false);
  third.w.tables(other, true);  // as deltas from the first file's set
  third.expected = "onetwoone";
  third.literals("3");
  third.w.recent(0, 2);  // distance 6 stays in front
  third.copy(2, 6);
  third.w.end_of_file();
  EXPECT_EQ(rig.decode(third.packed(), ANY_SIZE, true), "3wo");
}

TEST(LzDecoder, NewTableSetInsideAFile) {
  Script s;
  s.literals("first");
  TableLengths delta = TableLengths::uniform();
  delta.v['x'] = 2;
  s.w.new_block();
  s.w.tables(delta, true);
  s.literals("x");
  s.match(3, 6);
  s.w.new_block();
  s.w.tables();  // absolute again
  s.literals("last");
  s.w.end_of_file();
  DecodeRig rig;
  EXPECT_EQ(rig.decode(s.packed(), ANY_SIZE), s.expected);
}

// Until PPMd blocks are decoded, a PPMd block header ends the file's data as
// damage would. A file that starts with one leaves no tables, so the next
// solid file reads its own.
TEST(LzDecoder, PpmdHeaderEndsTheFile) {
  DecodeRig rig;
  EXPECT_EQ(rig.decode({0x80, 0x00, 0x00, 0x00}, ANY_SIZE), "");
  Script next;
  next.literals("ok");
  next.w.end_of_file();
  EXPECT_EQ(rig.decode(next.packed(), ANY_SIZE, true), "ok");
}

// Code-length codes: 18 and 19 write 3 + (3 bits) and 11 + (7 bits) zeros,
// 16 repeats the length before; runs stop at the last entry.
TEST(LzDecoder, CodeLengthRunsHaveTheirSizesAndStopAtEntry403) {
  for (bool tail_of_19 : {false, true}) {
    LzStreamWriter w;
    w.table_header(false);
    auto run = [&](u32 code, u32 extra) {
      w.length_code(code);
      w.bits.put(extra, code == 16 || code == 18 ? 3 : 7);
    };
    run(19, 127);  // 0..137
    run(18, 7);    // 138..147
    w.length_code(3);
    run(16, 0);  // 149..151 repeat 148's length
    w.length_code(2);
    run(19, 256 - 153 - 11);  // 153..255
    w.length_code(2);
    if (tail_of_19) {
      run(19, 300 - 257 - 11);  // 257..299
      run(19, 127);             // 300..403 of 138
    } else {
      run(19, 127);  // 257..394
      run(18, 7);    // 395..403 of 10
    }
    TableLengths lengths{};
    lengths.v[148] = lengths.v[149] = lengths.v[150] = lengths.v[151] = 3;
    lengths.v[152] = lengths.v[256] = 2;
    w.use_tables(lengths);
    for (u32 symbol : {148, 149, 150, 151, 152}) w.symbol(symbol);
    w.end_of_file();
    DecodeRig rig;
    EXPECT_EQ(rig.decode(w.finish(), ANY_SIZE), "\x94\x95\x96\x97\x98") << tail_of_19;
  }
}

// The code-length table's own escape: 15 then 0 is length 15, 15 then z is
// z + 2 zeros, never past entry 19.
TEST(LzDecoder, CodeLengthTableEscapes) {
  LzStreamWriter w;
  w.bits.put(0, 2);
  w.bits.put(15, 4), w.bits.put(0, 4);  // entry 0: 15
  w.bits.put(15, 4), w.bits.put(3, 4);  // entries 1-5: 0
  for (int i = 6; i < 9; i++) w.bits.put(0, 4);
  w.bits.put(1, 4);                      // entry 9: 1
  w.bits.put(15, 4), w.bits.put(6, 4);   // entries 10-17: 0
  w.bits.put(2, 4);                      // entry 18: 2
  w.bits.put(15, 4), w.bits.put(15, 4);  // entry 19: 0 (17 asked)
  // Codes: 9 -> 0, 18 -> 10, 0 -> 11 and thirteen 0s.
  for (int i = 0; i < 299; i++) w.bits.put(0, 1);  // main lengths 9
  w.bits.put(0x6000, 15);                          // entry 299: 0
  for (int i = 0; i < 10; i++) w.bits.put(2, 2), w.bits.put(7, 3);
  w.bits.put(2, 2), w.bits.put(1, 3);  // 104 zeros in all
  Script data(false);
  data.w.bits = w.bits;
  data.literals("ok");
  data.w.end_of_file();
  DecodeRig rig;
  EXPECT_EQ(rig.decode(data.packed(), ANY_SIZE), "ok");
}

// A repeat code has no length before the first entry: the table set counts
// as damaged, and the next solid file must bring its own tables.
TEST(LzDecoder, RepeatCodeAsFirstLengthIsDamage) {
  for (u32 code : {16u, 17u}) {
    LzStreamWriter w;
    w.table_header(false);
    w.length_code(code);
    w.bits.put(0, code == 16 ? 3 : 7);
    for (int i = 0; i < 500; i++) w.length_code(9);
    DecodeRig rig;
    EXPECT_EQ(rig.decode(w.finish(), ANY_SIZE), "") << code;
    Script next;
    next.literals("fine");
    next.w.end_of_file();
    EXPECT_EQ(rig.decode(next.packed(), ANY_SIZE, true), "fine") << code;
  }
}
