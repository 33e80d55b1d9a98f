// The decoder's fast paths against the plain reference decoder, on random
// valid streams, damaged copies of them and random bits, in solid chains
// with dest_size below, at and above the real sizes.
#include <gtest/gtest.h>

#include <random>

#include "lz_stream_writer.h"
#include "reference_decoder.h"
#include "support/decode_rig.h"

using namespace lz;

namespace {

constexpr i64 ANY_SIZE = i64(1) << 40;

// A complete code over all count symbols: split random leaves of a one-leaf
// tree, then deal the lengths out at random.
void random_complete_code(std::mt19937& rng, u8* lengths, u32 count) {
  std::vector<u8> leaves{0};
  while (leaves.size() < count) {
    size_t i = rng() % leaves.size();
    if (leaves[i] == 15) continue;
    leaves[i]++;
    leaves.push_back(leaves[i]);
  }
  std::shuffle(leaves.begin(), leaves.end(), rng);
  for (u32 i = 0; i < count; i++) lengths[i] = leaves[i];
}

TableLengths random_tables(std::mt19937& rng) {
  TableLengths t;
  random_complete_code(rng, t.v, MAIN_SYMBOLS);
  random_complete_code(rng, t.v + MAIN_SYMBOLS, DIST_SYMBOLS);
  random_complete_code(rng, t.v + MAIN_SYMBOLS + DIST_SYMBOLS, LOW_DIST_SYMBOLS);
  random_complete_code(rng, t.v + MAIN_SYMBOLS + DIST_SYMBOLS + LOW_DIST_SYMBOLS, REP_LEN_SYMBOLS);
  return t;
}

u32 pick_distance(std::mt19937& rng, LzStreamWriter& w) {
  u32 distance;
  switch (rng() % 4) {
    case 0:
      distance = 1 + rng() % 16;
      break;
    case 1:
      distance = 1 + rng() % 4096;
      break;
    case 2:
      distance = 1 + rng() % 0x50000;
      break;
    default:
      distance = 1 + rng() % WINDOW_SIZE;
      break;
  }
  // While the low-distance repeat runs, long distances must end in its bits.
  if (distance > 32 && w.low_repeat_left() > 0) distance = (((distance - 1) & ~15u) | w.prev_low()) + 1;
  return distance;
}

// Packed files of a solid chain with plausible content. Rough chains also
// hold stray end-of-block or filter symbols and files without end marker,
// after which the stream goes on as the writer sees it, not as the decoder does.
std::vector<std::vector<u8>> random_chain(std::mt19937& rng, int files, u32 symbols_per_file, bool rough) {
  LzStreamWriter w;
  std::vector<std::vector<u8>> chain;
  size_t file_start = 0;
  bool need_tables = true;
  for (int f = 0; f < files; f++) {
    if (need_tables) w.tables(random_tables(rng), rng() % 2);
    for (u32 n = 0; n < symbols_per_file; n++) {
      u32 what = rng() % 100;
      if (what < 45) {
        w.literal(u8(rng() % 8 ? 'a' + rng() % 6 : rng()));
      } else if (what < 75) {
        u32 distance = pick_distance(rng, w);
        bool low_repeat = distance > 32 && w.low_repeat_left() == 0 && rng() % 8 == 0;
        if (low_repeat) distance = (((distance - 1) & ~15u) | w.prev_low()) + 1;
        // Any coded length 0-255 on top of the minimum for the distance.
        u32 length = 3 + (distance >= LONGER_MATCH_DIST1) + (distance >= LONGER_MATCH_DIST2);
        length += rng() % 4 ? rng() % 20 : rng() % 256;
        w.match(length, distance, low_repeat);
      } else if (what < 85) {
        w.recent(rng() % 4, 2 + rng() % 40);
      } else if (what < 92) {
        w.short_match(1 + rng() % 256);
      } else if (what < 97) {
        w.repeat_last();
      } else if (what < 99 || !rough || rng() % 4) {
        w.new_block();
        w.tables(random_tables(rng), rng() % 2);
      } else {
        w.symbol(rng() % 2 ? END_OF_BLOCK : FILTER_RECORD);
      }
    }
    // After 00 or no marker the decoder keeps its tables; after 01 it reads new ones.
    need_tables = rng() % 2;
    if (!rough || rng() % 4) w.end_of_file(need_tables);
    w.bits.align();
    std::vector<u8> bytes = w.finish();
    chain.emplace_back(bytes.begin() + file_start, bytes.end());
    file_start = bytes.size();
  }
  return chain;
}

void damage(std::mt19937& rng, std::vector<u8>& packed) {
  if (packed.empty()) return;
  switch (rng() % 3) {
    case 0:
      for (u32 n = 1 + rng() % 8; n > 0; n--) packed[rng() % packed.size()] ^= u8(1 << rng() % 8);
      break;
    case 1:
      packed.resize(rng() % packed.size());
      break;
    default:
      for (u32 n = rng() % 64; n > 0; n--) packed.insert(packed.begin() + rng() % packed.size(), u8(rng()));
      break;
  }
}

// Decodes the chain with both decoders, once with sizes that let every file
// finish and once with sizes around the real ones.
void expect_agreement(std::mt19937& rng, const std::vector<std::vector<u8>>& chain, const char* what) {
  ReferenceDecoder probe;
  std::vector<i64> sizes;
  for (size_t f = 0; f < chain.size(); f++) {
    probe.decode_file(chain[f], ANY_SIZE, f > 0);
    sizes.push_back(i64(probe.output.size()));
  }
  for (int pass = 0; pass < 2; pass++) {
    DecodeRig rig;
    ReferenceDecoder reference;
    for (size_t f = 0; f < chain.size(); f++) {
      i64 dest = ANY_SIZE;
      if (pass == 1) {
        switch (rng() % 4) {
          case 0:
            dest = sizes[f];
            break;
          case 1:
            dest = sizes[f] - i64(rng() % (sizes[f] + 1));
            break;
          case 2:
            dest = sizes[f] + rng() % 1000;
            break;
          default:
            dest = rng() % 64;
            break;
        }
      }
      int version = rng() % 2 ? 29 : 36;
      std::string out = rig.decode(chain[f], dest, f > 0, version);
      reference.decode_file(chain[f], dest, f > 0, version);
      if (reference.reached_ppm) {
        // Only what came before the PPMd block can be compared, and the
        // rest of the chain depends on the block.
        ASSERT_EQ(out.substr(0, reference.output.size()), reference.output) << what << " file " << f;
        break;
      }
      ASSERT_EQ(out.size(), reference.output.size()) << what << " file " << f << " pass " << pass;
      ASSERT_TRUE(out == reference.output) << what << " file " << f << " pass " << pass;
      ASSERT_EQ(rig.sink.written(), reference.passed_count) << what << " file " << f;
      // Refills where the reference refills: reads are what the decoder costs its source.
      ASSERT_EQ(rig.source.read_calls(), reference.read_calls) << what << " file " << f;
    }
  }
}

}  // namespace

TEST(DecoderAgreement, RandomValidChains) {
  std::mt19937 rng(2900);
  for (int round = 0; round < 60; round++) {
    auto chain = random_chain(rng, 1 + rng() % 3, 10 + rng() % 3000, true);
    expect_agreement(rng, chain, ("valid " + std::to_string(round)).c_str());
  }
}

TEST(DecoderAgreement, DamagedChains) {
  std::mt19937 rng(3600);
  for (int round = 0; round < 150; round++) {
    auto chain = random_chain(rng, 1 + rng() % 3, 10 + rng() % 2000, true);
    for (auto& file : chain)
      if (rng() % 2) damage(rng, file);
    expect_agreement(rng, chain, ("damaged " + std::to_string(round)).c_str());
  }
}

// Random bits after a table-set header: random (mostly over-subscribed)
// tables, repeat codes anywhere, new table sets, runs past the data.
TEST(DecoderAgreement, RandomBits) {
  std::mt19937 rng(404);
  for (int round = 0; round < 400; round++) {
    std::vector<std::vector<u8>> chain;
    for (int f = 1 + rng() % 3; f > 0; f--) {
      std::vector<u8> file(rng() % 2 ? rng() % 64 : rng() % 70000);
      for (u8& byte : file) byte = u8(rng());
      if (!file.empty() && rng() % 8) file[0] &= 0x7F;  // mostly LZ blocks
      chain.push_back(file);
    }
    expect_agreement(rng, chain, ("random " + std::to_string(round)).c_str());
  }
}

// Several window cycles: wraps of matches and flushes at every offset.
TEST(DecoderAgreement, LongChainsCrossTheWindowEnd) {
  std::mt19937 rng(4194304);
  for (int round = 0; round < 3; round++) {
    auto chain = random_chain(rng, 2, 300000, false);
    expect_agreement(rng, chain, ("long " + std::to_string(round)).c_str());
  }
}
