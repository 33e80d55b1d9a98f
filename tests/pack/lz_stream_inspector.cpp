/*
 * Decodes the encoder's LZ stream independently of the encoder. bits() reads most significant bit
 * first, read_tables() rebuilds four canonical codes from a delta-coded set of 404 lengths, and
 * decode_file() turns main symbols into literals and copies through a 2^22-byte circular window
 * while tallying them in stats. The window, recent distances, last match, previous lengths and
 * table state carry over between solid files and are reset for non-solid ones. Any read past the
 * input sets overrun_, which makes decoding fail.
 */
#include "lz_stream_inspector.h"

#include <algorithm>

namespace {

// A length is a slot base plus extra bits read by LENGTH_BITS; decode_file adds 2 for
// recent-distance matches and 3 for new ones.
const uint32_t LENGTH_BASE[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,  12,  14,  16,  20,
                                  24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
const int LENGTH_BITS[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
// Short matches have length 2 and distance SHORT_BASE[k] + 1 plus extra bits, so slot 7 covers
// distances 193..256.
const uint32_t SHORT_BASE[8] = {0, 4, 8, 16, 32, 64, 128, 192};
const int SHORT_BITS[8] = {2, 2, 3, 4, 5, 6, 6, 6};
// Number of distance slots for each extra-bit width: 60 slots in all. Their spans, 4·1 +
// 2·(2+…+2^15) + 14·2^16 + 12·2^18, sum to exactly 2^22, the window size.
const int SLOT_COUNTS[19] = {4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 14, 0, 12};
// MASK + 1 = 2^22 bytes is the window size, and positions wrap by and-ing with MASK.
const uint32_t MASK = 0x3FFFFF;

struct DistTable {
  uint32_t base[60];
  int bits[60];
  // Each slot's base is the running total of the spans before it, so the slots tile 0..2^22-1
  // without gaps; width 17 has no slots.
  DistTable() {
    uint32_t total = 0;
    int slot = 0;
    for (int b = 0; b < 19; ++b) {
      for (int n = 0; n < SLOT_COUNTS[b]; ++n, ++slot) {
        base[slot] = total;
        bits[slot] = b;
        total += 1u << b;
      }
    }
  }
};
const DistTable DIST;

}  // namespace

LzStreamInspector::LzStreamInspector() : window_(MASK + 1) {}

// Past the end of the input, zeros are shifted in and overrun_ is set, while bit_pos_ keeps
// advancing.
uint32_t LzStreamInspector::bits(int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i, ++bit_pos_) {
    size_t byte = bit_pos_ / 8;
    if (byte >= in_->size()) {
      overrun_ = true;
      value <<= 1;
      continue;
    }
    value = (value << 1) | (((*in_)[byte] >> (7 - bit_pos_ % 8)) & 1);
  }
  return value;
}

// Lists length-1 symbols first, then length 2 and so on, each group in symbol order. Zero lengths
// are left out and len_count[0] stays 0.
void LzStreamInspector::Code::build(const uint8_t* lengths, int count) {
  std::fill(std::begin(len_count), std::end(len_count), 0);
  int n = 0;
  for (int len = 1; len <= 15; ++len) {
    for (int s = 0; s < count; ++s) {
      if (lengths[s] == len) {
        sorted[n++] = s;
        ++len_count[len];
      }
    }
  }
}

// Canonical decoding one bit at a time: the codes of each length follow the
// shorter ones, in symbol order.
int LzStreamInspector::decode(const Code& code) {
  // first is the smallest code of the current length. Because value - first is unsigned, a value
  // below first wraps to a large number and fails the test. Example with lengths 1,2,2: at length
  // 1, value 0 gives sorted[0]; value 1 becomes 10, and with first = (0+1)<<1 = 2 it selects
  // sorted[1] at length 2.
  uint32_t value = 0, first = 0;
  int index = 0;
  for (int len = 1; len <= 15; ++len) {
    value |= bits(1);
    uint32_t n = code.len_count[len];
    if (value - first < n) return code.sorted[index + (value - first)];
    index += n;
    first = (first + n) << 1;
    value <<= 1;
  }
  overrun_ = true;  // not a code
  return 0;
}

bool LzStreamInspector::read_tables() {
  // A table set starts on a byte boundary.
  bit_pos_ = (bit_pos_ + 7) / 8 * 8;
  if (bits(1) != 0) return false;  // PPMd
  bool delta = bits(1) != 0;
  // Without the delta flag the old lengths are zeroed, so each value below 16 is the length
  // itself.
  if (!delta) std::fill(std::begin(old_lengths_), std::end(old_lengths_), 0);
  uint8_t bl_lengths[20];
  // Twenty bit-length lengths of 4 bits each. 15 is an escape: a following 0 means a real 15, and
  // any other z means z+2 zeros (z=3 gives five), cut off at 20.
  for (int i = 0; i < 20;) {
    uint32_t n = bits(4);
    if (n == 15) {
      uint32_t z = bits(4);
      if (z == 0) {
        bl_lengths[i++] = 15;
      } else {
        for (uint32_t k = 0; k < z + 2 && i < 20; ++k) bl_lengths[i++] = 0;
      }
    } else {
      bl_lengths[i++] = static_cast<uint8_t>(n);
    }
  }
  Code bl;
  bl.build(bl_lengths, 20);
  uint8_t lengths[404];
  // 404 = 299 main + 60 distance + 17 low-distance + 28 rep-length lengths, split in that order
  // after the loop.
  for (int i = 0; i < 404;) {
    int x = decode(bl);
    if (x < 16) {
      // A value below 16 is added to the previous set's length modulo 16.
      lengths[i] = (x + old_lengths_[i]) & 15;
      ++i;
    } else if (x <= 17) {
      // A repeat needs an earlier length to copy.
      if (i == 0) return false;
      // 16 repeats the previous length 3..10 times and 17 repeats it 11..138 times; 18 and 19
      // write zeros with the same counts. Every run stops at 404.
      uint32_t n = x == 16 ? bits(3) + 3 : bits(7) + 11;
      for (uint32_t k = 0; k < n && i < 404; ++k, ++i) lengths[i] = lengths[i - 1];
    } else {
      uint32_t n = x == 18 ? bits(3) + 3 : bits(7) + 11;
      for (uint32_t k = 0; k < n && i < 404; ++k) lengths[i++] = 0;
    }
  }
  std::copy(lengths, lengths + 404, old_lengths_);
  Code* codes[4] = {&main_, &dist_, &low_, &rep_len_};
  const int sizes[4] = {299, 60, 17, 28};
  for (int t = 0, at = 0; t < 4; at += sizes[t++]) {
    codes[t]->build(lengths + at, sizes[t]);
  }
  ++stats.table_sets;
  stats.delta_table_sets += delta;
  // A new table set restarts the low-distance repeat state.
  prev_low_ = 0;
  low_repeat_ = 0;
  tables_read_ = true;
  return !overrun_;
}

// Returns the lengths after the deltas are applied. old_lengths_ is not cleared here, so deltas
// apply to whatever this inspector read last.
bool LzStreamInspector::decode_table_set(const std::vector<uint8_t>& packed, uint8_t* lengths) {
  in_ = &packed;
  bit_pos_ = 0;
  overrun_ = false;
  if (!read_tables()) return false;
  std::copy(old_lengths_, old_lengths_ + 404, lengths);
  return true;
}

void LzStreamInspector::copy(uint32_t length, uint32_t distance, std::vector<uint8_t>& out) {
  for (uint32_t i = 0; i < length; ++i) {
    // Bytes are copied one at a time, so a distance shorter than the length repeats bytes just
    // written; for example, distance 1 with length 5 gives five copies of the last byte.
    uint8_t b = window_[(win_pos_ - distance) & MASK];
    window_[win_pos_] = b;
    win_pos_ = (win_pos_ + 1) & MASK;
    out.push_back(b);
  }
}

bool LzStreamInspector::decode_file(const std::vector<uint8_t>& packed, bool solid, std::vector<uint8_t>& out) {
  in_ = &packed;
  bit_pos_ = 0;
  overrun_ = false;
  // A non-solid file forgets the tables, recent distances, last match, old lengths and window
  // position; a solid file keeps them all.
  if (!solid) {
    tables_read_ = false;
    std::fill(std::begin(rep_), std::end(rep_), 0);
    last_len_ = last_dist_ = 0;
    std::fill(std::begin(old_lengths_), std::end(old_lengths_), 0);
    win_pos_ = 0;
  }
  if (!tables_read_ && !read_tables()) return false;
  while (!overrun_) {
    int s = decode(main_);
    ++stats.main_symbols[s];
    if (s < 256) {
      window_[win_pos_] = static_cast<uint8_t>(s);
      win_pos_ = (win_pos_ + 1) & MASK;
      out.push_back(static_cast<uint8_t>(s));
    } else if (s == 256) {
      // After 256, a 1 bit brings a new table set in mid-file. Otherwise the file ends, and a
      // following 0 says the next solid file keeps these tables.
      if (bits(1)) {
        tables_read_ = false;
        if (!read_tables()) return false;
      } else {
        bool keep = bits(1) == 0;
        tables_read_ = keep;
        ++(keep ? stats.keep_tables_ends : stats.new_tables_ends);
        // Only padding may follow the marker.
        return !overrun_ && (bit_pos_ + 7) / 8 == packed.size();
      }
    } else if (s == 257) {
      return false;
    } else if (s == 258) {
      // 258 repeats the last match's length and distance; before any match it does nothing.
      if (last_len_) copy(last_len_, last_dist_, out);
    } else if (s < 263) {
      // 259..262 pick recent distance i, move it to the front and shift the earlier ones down. The
      // length comes from rep_len_ plus 2, and the result becomes the last match.
      int i = s - 259;
      uint32_t d = rep_[i];
      for (; i > 0; --i) rep_[i] = rep_[i - 1];
      rep_[0] = d;
      int r = decode(rep_len_);
      uint32_t length = LENGTH_BASE[r] + 2 + bits(LENGTH_BITS[r]);
      last_dist_ = d;
      last_len_ = length;
      copy(length, d, out);
    } else {
      uint32_t length, d;
      if (s < 271) {
        int k = s - 263;
        length = 2;
        // 263..270 are two-byte matches whose distances come from SHORT_BASE.
        d = SHORT_BASE[k] + 1 + bits(SHORT_BITS[k]);
      } else {
        int k = s - 271;
        length = LENGTH_BASE[k] + 3 + bits(LENGTH_BITS[k]);
        int slot = decode(dist_);
        d = DIST.base[slot] + 1;
        int b = DIST.bits[slot];
        // Slots above 9 have four or more extra bits. The bits above the low four are read
        // directly and the low four come from the low_ code; symbol 16 reuses the previous low
        // value for this distance and the next 15.
        if (slot > 9) {
          if (b > 4) d += bits(b - 4) << 4;
          if (low_repeat_ > 0) {
            --low_repeat_;
            d += prev_low_;
          } else {
            int l = decode(low_);
            ++stats.low_dist_symbols[l];
            if (l == 16) {
              low_repeat_ = 15;
              d += prev_low_;
            } else {
              d += l;
              prev_low_ = l;
            }
          }
        } else {
          d += bits(b);
        }
        // Far distances lengthen the match, +1 from 0x2000 and +2 from 0x40000, so the shortest
        // coded length 3 means 4 or 5 there.
        length += (d >= 0x2000) + (d >= 0x40000);
      }
      // Short and new matches push their distance in front of the recent four and drop the oldest.
      for (int i = 3; i > 0; --i) rep_[i] = rep_[i - 1];
      rep_[0] = d;
      last_dist_ = d;
      last_len_ = length;
      copy(length, d, out);
    }
  }
  // Reached only when a read overran before an end marker.
  return false;
}
