// zep's filters: the generated standard programs, content detection, and
// round trips of filtered files through the decoder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pack/filter_transforms.h"
#include "pack/lz_encoder.h"
#include "pack/std_filter_code.h"
#include "sample_code.h"
#include "support/decode_rig.h"
#include "support/random_bytes.h"
#include "unpack/filter_program.h"

using Bytes = std::vector<uint8_t>;

namespace {

void put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

// A 32-bit PE image with one code section at 0x400 holding code.
Bytes pe_image(const Bytes& code) {
  Bytes b(0x400, 0);
  b[0] = 'M';
  b[1] = 'Z';
  put32(b, 0x3C, 0x40);
  memcpy(&b[0x40], "PE\0\0", 4);
  put16(b, 0x44, 0x14C);
  put16(b, 0x46, 1);     // sections
  put16(b, 0x54, 0xE0);  // optional header size
  size_t section = 0x58 + 0xE0;
  memcpy(&b[section], ".text", 5);
  put32(b, section + 16, uint32_t(code.size()));
  put32(b, section + 20, 0x400);
  put32(b, section + 36, 0x60000020);
  // resize and copy rather than insert: GCC 12 warns wrongly on the insert
  b.resize(0x400 + code.size());
  std::copy(code.begin(), code.end(), b.begin() + 0x400);
  return b;
}

// A 24-bit bottom-up BMP of smooth colours with a little noise; rows padded.
Bytes bmp_image(uint32_t width, uint32_t height) {
  uint32_t stride = (width * 3 + 3) & ~3u;
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 10, 54);
  put32(b, 14, 40);
  put32(b, 18, width);
  put32(b, 22, height);
  put16(b, 26, 1);
  put16(b, 28, 24);
  std::mt19937 rng(5);
  for (uint32_t y = 0; y < height; y++) {
    for (uint32_t x = 0; x < width; x++) {
      double v = 100 + 60 * std::sin(x / 17.0) * std::cos(y / 23.0);
      b.push_back(uint8_t(v + rng() % 5));
      b.push_back(uint8_t(v * 0.8 + x / 8 + rng() % 5));
      b.push_back(uint8_t(255 - v + y / 8 + rng() % 5));
    }
    b.resize(54 + (y + 1) * stride, 0);
  }
  put32(b, 2, uint32_t(b.size()));
  return b;
}

// Icons on white, one below the other: plain and busy stretches alternate,
// so table sets change often and some fall where records are.
Bytes icon_strip(uint32_t size, uint32_t icons) {
  Bytes b = bmp_image(size, size * icons);
  std::mt19937 rng(3);
  for (uint32_t y = 0; y < size * icons; y++) {
    for (uint32_t x = 0; x < size; x++) {
      int dx = int(x) - int(size / 2), dy = int(y % size) - int(size / 2);
      bool inside = dx * dx + dy * dy < int(size * size / 9);
      uint8_t* pixel = &b[54 + (y * size + x) * 3];
      for (int c = 0; c < 3; c++) pixel[c] = inside ? uint8_t(pixel[c] + rng() % 3) : 255;
    }
  }
  return b;
}

// 16-bit stereo PCM: two tones with a little noise.
Bytes wav_sound(uint32_t frames) {
  Bytes b(44, 0);
  memcpy(&b[0], "RIFF", 4);
  memcpy(&b[8], "WAVEfmt ", 8);
  put32(b, 16, 16);
  put16(b, 20, 1);
  put16(b, 22, 2);
  put32(b, 24, 44100);
  put32(b, 28, 44100 * 4);
  put16(b, 32, 4);
  put16(b, 34, 16);
  memcpy(&b[36], "data", 4);
  put32(b, 40, frames * 4);
  std::mt19937 rng(7);
  for (uint32_t i = 0; i < frames; i++) {
    for (double f : {440.0, 660.0}) {
      int16_t s = int16_t(9000 * std::sin(i * f * 2 * M_PI / 44100) + int(rng() % 64) - 32);
      b.push_back(uint8_t(s));
      b.push_back(uint8_t(uint16_t(s) >> 8));
    }
  }
  return b;
}

// Fixed 12-byte records whose fields change slowly from one to the next.
Bytes table_records(uint32_t count) {
  Bytes b;
  std::mt19937 rng(9);
  uint32_t id = 1000, time = 500000, level = 3000;
  for (uint32_t i = 0; i < count; i++) {
    id += 1 + rng() % 3;
    time += 40 + rng() % 20;
    level += rng() % 41 - 20;
    for (uint32_t v : {id, time, level})
      for (int k = 0; k < 4; k++) b.push_back(uint8_t(v >> (8 * k)));
  }
  return b;
}

Bytes capital_text(size_t size) {
  static const char* words[] = {"THE ", "Archive ", "WINDOW ", "of ", "Match ", "DISTANCE ", "Table ", "and "};
  std::mt19937 rng(11);
  Bytes b;
  while (b.size() < size) {
    const char* w = words[rng() % 8];
    b.insert(b.end(), w, w + strlen(w));
  }
  return b;
}

std::string as_string(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(FilterEncoder, GeneratedProgramsAreRecognised) {
  for (const StdFilterSignature& s : std_filter_signatures) {
    const Bytes& code = pack::standard_filter_code(s.type);
    ASSERT_EQ(code.size(), s.code_length) << s.type;
    EXPECT_EQ(find_standard_filter(code.data(), uint32_t(code.size())), s.type);
    VmProgram program;
    vm_prepare(code.data(), uint32_t(code.size()), program);
    ASSERT_EQ(program.commands.size(), 2u) << s.type;  // STDFILTER and RET: the XOR check passed
    EXPECT_EQ(program.commands[0].opcode, vm::STDFILTER);
    EXPECT_EQ(program.commands[0].a.value, s.type);
  }
}

// Each kind of content decodes back byte for byte, and the filters make
// it smaller than plain LZ by at least the given share.
TEST(FilterEncoder, FilteredFilesRoundTripAndShrink) {
  struct Case {
    const char* name;
    Bytes data;
    double at_most;  // filtered size / plain size
  } cases[] = {
      {"pe", pe_image(code_like(600000, 3)), 0.97}, {"raw x86", code_like(300000, 4), 0.98},
      {"bmp", bmp_image(301, 400), 0.85},           {"wav", wav_sound(120000), 0.85},
      {"table", table_records(40000), 0.9},         {"text", capital_text(200000), 1.0},
      {"random", random_bytes(100000, 1), 1.0},
  };
  for (const Case& c : cases) {
    pack::LzEncoder plain(3), filtered(3, true);
    Bytes a = plain.encode_file(c.data.data(), c.data.size(), false);
    Bytes b = filtered.encode_file(c.data.data(), c.data.size(), false);
    DecodeRig rig;
    EXPECT_TRUE(rig.decode(b, i64(c.data.size())) == as_string(c.data)) << c.name;
    EXPECT_LE(double(b.size()), double(a.size()) * c.at_most) << c.name << ": " << b.size() << " vs " << a.size();
  }
}

// A record's bytes stay together whatever table sets the encoder chooses.
TEST(FilterEncoder, RecordsSurviveTableChangesAtEveryLevel) {
  Bytes strip = icon_strip(512, 5);
  for (int level = 1; level <= 5; level++) {
    Bytes packed = pack::LzEncoder(level, true).encode_file(strip.data(), strip.size(), false);
    DecodeRig rig;
    EXPECT_TRUE(rig.decode(packed, i64(strip.size())) == as_string(strip)) << level;
  }
}

// Solid files keep the filters the decoder knows; a non-solid file starts afresh.
TEST(FilterEncoder, SolidFilesShareFilters) {
  pack::LzEncoder encoder(5, true);
  DecodeRig rig;
  Bytes files[] = {pe_image(code_like(300000, 5)), wav_sound(40000), pe_image(code_like(200000, 6)), bmp_image(64, 64)};
  for (size_t i = 0; i < 4; i++) {
    bool solid = i % 2 == 1 || i == 2;
    Bytes packed = encoder.encode_file(files[i].data(), files[i].size(), solid);
    EXPECT_TRUE(rig.decode(packed, i64(files[i].size()), solid) == as_string(files[i])) << i;
  }
}

// The IA-64 filter, which zep never chooses, encodes bundles whose branch
// slots the decoder's filter then restores.
TEST(FilterEncoder, Ia64BundlesEncode) {
  Bytes bundles(16 * 100, 0);
  for (size_t i = 0; i < bundles.size(); i += 16) {
    bundles[i] = 0x10;
    bundles[i + 15] = 5 << 4;  // the 4 bits at 124
    bundles[i + 12] = uint8_t(i);
  }
  pack::FilterParams p{STD_IA64, 0, 0};
  Bytes encoded = pack::encode_filter_block(p, bundles.data(), uint32_t(bundles.size()), 0x40);
  ASSERT_EQ(encoded.size(), bundles.size());
  EXPECT_NE(encoded, bundles);
}

}  // namespace
