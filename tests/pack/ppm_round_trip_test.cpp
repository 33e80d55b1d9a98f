// PPMd blocks from our encoder through the extractor's decoder: orders,
// memory sizes and model restarts, escape codes, and streams that switch
// between LZ and PPMd within a file and across solid files.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pack/ppm_encoder.h"
#include "pack/stream_encoder.h"
#include "support/decode_rig.h"
#include "support/random_bytes.h"
#include "unpack/lz_constants.h"
#include "unpack/lz_stream_writer.h"
#include "unpack/ppm_format.h"

using Bytes = std::vector<uint8_t>;

namespace {

// Words, markup and code with numbers among them, drawn with a skewed
// distribution; the numbers keep the contexts growing as text does.
Bytes text(size_t size, uint32_t seed) {
  static const char* words[] = {"the ",  "model ", "context ", "of ",   "escape ", "symbol ", "range ", "and ",
                                "a ",    "order ", "text\n",   "unit ", "heap ",   "file ",   "bits ",  "to ",
                                "PPMd ", "<html>", "</p>\n",   "int ",  "x = 0;",  "{\n",     "}\n",    "// "};
  std::mt19937 rng(seed);
  Bytes data;
  while (data.size() < size) {
    const char* w = words[std::min(rng() % 24, rng() % 24)];
    data.insert(data.end(), w, w + strlen(w));
    if (rng() % 8 == 0) {
      std::string number = std::to_string(rng() % 100000) + " ";
      data.insert(data.end(), number.begin(), number.end());
    }
  }
  data.resize(size);
  return data;
}

// Records of little-endian fields with small values, as in tables of a program.
Bytes binary(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes data;
  while (data.size() < size) {
    uint32_t value = rng() % 4 == 0 ? rng() : rng() % 300;
    for (int i = 0; i < 4; i++) data.push_back(uint8_t(value >> (8 * i)));
    data.push_back(uint8_t(rng() % 3));
  }
  data.resize(size);
  return data;
}

enum Kind { TEXT, BINARY, RANDOM };

Bytes make(Kind kind, size_t size, uint32_t seed) {
  return kind == TEXT ? text(size, seed) : kind == BINARY ? binary(size, seed) : random_bytes(size, seed);
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// One PPMd block that ends the file.
Bytes ppm_file(pack::PpmEncoder& encoder, const Bytes& data, bool fresh_model) {
  Bytes out;
  encoder.begin_block(out, fresh_model, pack::rarest_byte(data.data(), data.size()));
  encoder.encode(data.data(), data.size());
  encoder.end_block(true);
  return out;
}

testing::AssertionResult same_bytes(const std::string& decoded, const Bytes& expected) {
  size_t i = 0;
  while (i < decoded.size() && i < expected.size() && uint8_t(decoded[i]) == expected[i]) ++i;
  if (i == decoded.size() && i == expected.size()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "decoded " << decoded.size() << " bytes of " << expected.size()
                                     << ", first difference at " << i;
}

TEST(PpmRoundTrip, OrdersMemorySizesAndKindsOfData) {
  struct Case {
    uint32_t order, mb;
    Kind kind;
    size_t size;
    uint32_t min_match, min_run;
  } cases[] = {
      {2, 1, TEXT, 400000, 0, 0},    {3, 2, BINARY, 300000, 0, 0},   {4, 1, RANDOM, 200000, 0, 0},
      {6, 16, TEXT, 600000, 64, 8},  {8, 64, BINARY, 300000, 32, 4}, {12, 8, RANDOM, 100000, 32, 4},
      {16, 4, TEXT, 400000, 0, 0},   {19, 1, BINARY, 300000, 0, 0},  {22, 32, TEXT, 200000, 128, 0},
      {64, 256, TEXT, 300000, 0, 0}, {64, 1, TEXT, 300000, 32, 4},   {64, 128, RANDOM, 50000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("order " + std::to_string(c.order) + ", " + std::to_string(c.mb) + " MB, kind " +
                 std::to_string(c.kind));
    pack::PpmEncoder encoder({c.order, c.mb, c.min_match, c.min_run});
    Bytes data = make(c.kind, c.size, c.order);
    Bytes packed = ppm_file(encoder, data, true);
    DecodeRig rig;
    EXPECT_TRUE(same_bytes(rig.decode(packed, i64(data.size())), data));
    if (c.kind != RANDOM) {
      EXPECT_LT(packed.size(), data.size() / 2);
    }
  }
}

// Restarts are decided by the allocator alone; decoding exactly after
// several of them shows both sides restart at the same character.
TEST(PpmRoundTrip, ModelRestartsWhenMemoryRunsOut) {
  for (uint32_t order : {4u, 16u, 64u}) {
    pack::PpmEncoder encoder({order, 1, 0, 0});
    Bytes data = concat({text(1500000, order), binary(500000, order), text(1000000, order + 1)});
    Bytes packed = ppm_file(encoder, data, true);
    EXPECT_GE(encoder.model_restarts(), 3u) << order;
    DecodeRig rig;
    EXPECT_TRUE(same_bytes(rig.decode(packed, i64(data.size())), data)) << order;
  }
}

// Codes 4 and 5 at their shortest and longest, and at distance 2 and a
// window less one. Random bytes make the repeats matches; zeros between them
// keep the match finder's table for the random ones.
TEST(PpmRoundTrip, EscapeCodedMatchesAtTheirExtremes) {
  const uint32_t far = lz::WINDOW_SIZE - 1;
  const uint32_t from = 100;
  Bytes noise = random_bytes(1000, 5);
  Bytes data = concat({noise, Bytes(far + from - noise.size(), 0),
                       Bytes(noise.begin() + from, noise.begin() + from + ppm::MAX_MATCH_STEP + 40),  // distance far
                       random_bytes(1000, 6), Bytes(4 + 1, 'a'), random_bytes(10, 7),                 // a run of 4
                       Bytes(259 + 1, 'b'), random_bytes(10, 8), Bytes(600, 'c'),  // runs of 259 and more
                       Bytes{'x', 'y'}, Bytes(32, 0)});
  for (size_t i = 0; i < 100; i++) data.insert(data.end(), {'x', 'y'});  // distance 2, length 32 and up

  pack::PpmEncoder plain({6, 32, 0, 0});
  pack::PpmEncoder matching({6, 32, ppm::MATCH_MIN_LENGTH, ppm::RUN_MIN_LENGTH});
  Bytes without = ppm_file(plain, data, true);
  Bytes with = ppm_file(matching, data, true);
  // The repeat of random bytes costs a byte per byte without matches.
  EXPECT_LT(with.size() + 250, without.size());
  DecodeRig rig;
  EXPECT_TRUE(same_bytes(rig.decode(with, i64(data.size())), data));
}

// The escape character inside the data, and blocks that end the file or
// lead to another block, in solid files that continue the model.
TEST(PpmRoundTrip, SolidFilesContinueTheModelAndTheWindow) {
  pack::PpmEncoder encoder({6, 8, 32, 4});
  DecodeRig rig;
  Bytes first = random_bytes(70000, 9);  // holds every byte, the escape character too
  Bytes second = concat({text(50000, 10), Bytes(first.begin(), first.begin() + 5000)});
  Bytes third;  // an empty file
  Bytes fourth = text(80000, 11);
  bool solid = false;
  for (const Bytes* file : {&first, &second, &third, &fourth}) {
    if (!solid) encoder.forget_history();
    Bytes packed = ppm_file(encoder, *file, !solid);
    EXPECT_TRUE(same_bytes(rig.decode(packed, i64(file->size()), solid), *file));
    solid = true;
  }
}

// LZ symbols, a PPMd block whose matches reach into them, and LZ again with
// a match reaching back over both: one window, one file.
TEST(PpmRoundTrip, LzThenPpmdThenLzInOneFile) {
  Bytes lz_part = text(5000, 12);
  Bytes ppm_part = concat({text(20000, 13), Bytes(lz_part.begin(), lz_part.begin() + 300)});
  LzStreamWriter w;
  w.tables();
  for (uint8_t b : lz_part) w.literal(b);
  w.new_block();
  w.bits.align();
  pack::PpmEncoder encoder({6, 4, 32, 4});
  encoder.add_history(lz_part.data(), lz_part.size());
  Bytes block;
  encoder.begin_block(block, true, pack::rarest_byte(ppm_part.data(), ppm_part.size()));
  encoder.encode(ppm_part.data(), ppm_part.size());
  encoder.end_block(false);
  for (uint8_t b : block) w.bits.put(b, 8);
  w.tables(TableLengths::uniform(), true);
  uint32_t back = uint32_t(ppm_part.size() + lz_part.size());
  w.match(100, back);  // the first 100 LZ bytes again
  w.literals("end");
  w.end_of_file();
  Bytes expected = concat({lz_part, ppm_part, Bytes(lz_part.begin(), lz_part.begin() + 100), Bytes{'e', 'n', 'd'}});

  DecodeRig rig;
  EXPECT_TRUE(same_bytes(rig.decode(w.finish(), i64(expected.size())), expected));
}

// zep's stream: files of a solid stream switch methods in every order, with
// LZ tables kept across a file boundary and empty files between.
TEST(PpmRoundTrip, SolidFilesSwitchBetweenLzAndPpmd) {
  using pack::Method;
  pack::StreamOptions options;
  options.level = 3;
  options.ppm = {6, 8, 32, 4};
  pack::StreamEncoder encoder(options);
  DecodeRig rig;
  struct File {
    Method method;
    Bytes data;
  } files[] = {
      {Method::LZ, text(30000, 20)},   {Method::LZ, text(30000, 21)},   {Method::PPMD, text(40000, 22)},
      {Method::PPMD, Bytes()},         {Method::LZ, binary(20000, 23)}, {Method::PPMD, binary(20000, 24)},
      {Method::LZ, Bytes()},           {Method::PPMD, text(30000, 25)}, {Method::LZ, text(30000, 22)},
      {Method::AUTO, text(20000, 26)},
  };
  bool solid = false;
  for (const File& f : files) {
    encoder.set_method(f.method);
    Bytes packed = encoder.encode_file(f.data.data(), f.data.size(), solid);
    EXPECT_TRUE(same_bytes(rig.decode(packed, i64(f.data.size()), solid), f.data))
        << "file " << (&f - files) << " as " << int(encoder.last_method());
    solid = true;
  }
}

// Blocks that cannot be decoded end the file without output; damaged data
// after a sound header ends it somewhere, never past the input.
TEST(PpmDecoder, BadHeadersAndDamagedDataEndTheFile) {
  DecodeRig rig;
  // Order code 0 (order 1) stops the model; a header without reset then has none.
  EXPECT_EQ(rig.decode({0xA0, 0x00, 1, 2, 3, 4, 5, 6}, 100), "");
  EXPECT_EQ(rig.decode({0x80, 1, 2, 3, 4, 5, 6}, 100), "");
  EXPECT_EQ(rig.decode({0xC0, 0x41, 1, 2, 3, 4, 5, 6}, 100), "");

  std::mt19937 rng(30);
  for (int round = 0; round < 40; round++) {
    Bytes packed = {uint8_t(0xA0 | (rng() & 0x5F)), uint8_t(rng() % 8), uint8_t(rng())};
    Bytes tail = random_bytes(rng() % 3000, round);
    packed.insert(packed.end(), tail.begin(), tail.end());
    rig.decode(packed, i64(rng() % 100000), rng() % 2);
  }
}

// A header without the escape flag keeps the escape character of the
// block before it.
TEST(PpmDecoder, HeaderWithoutEscapeKeepsThePreviousOne) {
  pack::PpmEncoder encoder({5, 2, 0, 0});
  Bytes first = text(20000, 40), second = concat({text(20000, 41), Bytes{'#', '#'}});
  Bytes a, b;
  encoder.begin_block(a, true, '#');
  encoder.encode(first.data(), first.size());
  encoder.end_block(true);
  encoder.begin_block(b, false, '#');
  encoder.encode(second.data(), second.size());
  encoder.end_block(true);
  ASSERT_EQ(b[0], ppm::FLAG_PPM | ppm::FLAG_ESCAPE);
  b.erase(b.begin(), b.begin() + 2);
  b.insert(b.begin(), ppm::FLAG_PPM);
  DecodeRig rig;
  EXPECT_TRUE(same_bytes(rig.decode(a, i64(first.size())), first));
  EXPECT_TRUE(same_bytes(rig.decode(b, i64(second.size()), true), second));
}

}  // namespace
