/*
 * Decodes an LZ stream one step at a time, by the format's rules, so that tests can compare
 * another decoder's output against it. decode_file resets or keeps state depending on solid, then
 * fills the input buffer through refill and reads the code tables with read_tables. It then loops
 * on lz_step, which writes literals and matches into a 4 MiB ring window. flush_window drains the
 * window through write_data and the filter queue whenever free space runs short. Bit reading goes
 * through peek16 and skip_bits over buffer_. The code tables are canonical Huffman tables that
 * build creates and decode walks.
 */
#include "reference_decoder.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr u32 WINDOW = 0x400000;
constexpr u32 MASK = WINDOW - 1;
constexpr i32 BUFFER = 32768;

constexpr u32 length_base[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,  12,  14,  16,  20,
                                 24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
constexpr u32 length_bits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
constexpr u32 dist_slot_counts[19] = {4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 14, 0, 12};
constexpr u32 short_base[8] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr u32 short_bits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

u32 dist_base[60], dist_bits[60];

// Each slot b of dist_slot_counts yields that many slots of b extra bits, and each base follows
// the last. For example, slots 0-3 get bases 0, 1, 2 and 3 with 0 bits, and slots 4 and 5 get
// bases 4 and 6 with 1 bit. The counts add up to 4 + 15*2 + 14 + 0 + 12 = 60, which fills both
// arrays.
void build_distance_slots() {
  u32 slot = 0, total = 0;
  for (u32 b = 0; b < 19; b++)
    for (u32 n = 0; n < dist_slot_counts[b]; n++) {
      dist_base[slot] = total;
      dist_bits[slot++] = b;
      total += 1u << b;
    }
}

}  // namespace

// buffer_ has 16 spare bytes past BUFFER so that peek16's three-byte read near input_top_ stays
// inside the vector.
ReferenceDecoder::ReferenceDecoder() : buffer_(BUFFER + 16, 0), window_(WINDOW, 0) { build_distance_slots(); }

u32 ReferenceDecoder::peek16() const {
  // Takes 24 bits starting at byte_pos_, so any bit_pos_ from 0 to 7 still leaves 16 full bits
  // after the shift.
  u32 v = u32(buffer_[byte_pos_]) << 16 | u32(buffer_[byte_pos_ + 1]) << 8 | buffer_[byte_pos_ + 2];
  return (v >> (8 - bit_pos_)) & 0xFFFF;
}

void ReferenceDecoder::skip_bits(u32 n) {
  bit_pos_ += n;
  byte_pos_ += bit_pos_ / 8;
  bit_pos_ %= 8;
}

u32 ReferenceDecoder::read_bits(u32 n) {
  // n must be at most 16, because only the top n of the peeked 16 bits are kept.
  u32 v = peek16() >> (16 - n);
  skip_bits(n);
  return v;
}

bool ReferenceDecoder::refill() {
  i32 available = input_top_ - byte_pos_;
  // A position already past the loaded data cannot be repaired, so the caller stops decoding.
  if (available < 0) return false;
  // Unread bytes move to the front only once more than half the buffer has been consumed, which
  // keeps memmove calls rare.
  if (byte_pos_ > 16384) {
    if (available > 0) memmove(&buffer_[0], &buffer_[byte_pos_], available);
    byte_pos_ = 0;
    input_top_ = available;
  }
  // The request is rounded down to a multiple of 16 bytes.
  size_t request = (BUFFER - input_top_) & ~15;
  size_t count = std::min(request, packed_->size() - packed_used_);
  if (count) memcpy(&buffer_[input_top_], packed_->data() + packed_used_, count);
  packed_used_ += count;
  read_calls++;
  input_top_ += i32(count);
  // The main loop refills once byte_pos_ passes this border, which leaves 30 bytes of slack for
  // one step's reads. The border goes negative when little input is loaded, and then every step
  // asks for a refill.
  read_border_ = input_top_ - 30;
  return true;
}

void ReferenceDecoder::build(const u8* lengths, u32 count, Table& t) {
  u32 length_count[16] = {};
  // Unused entries stay 0, so an index that decode clamps to 0 yields symbols[0].
  for (u32 i = 0; i < count; i++) t.symbols[i] = 0;
  for (u32 i = 0; i < count; i++) length_count[lengths[i] & 0x0F]++;
  // Length 0 marks an absent symbol and takes no code.
  length_count[0] = 0;
  u32 next[16];
  u32 code = 0;
  t.limit[0] = 0;
  t.first_index[0] = 0;
  for (u32 L = 1; L < 16; L++) {
    // limit[L] is one past the last code of length L, aligned to the left in 16 bits. For lengths
    // {1,2,2}: L=1 gives code 2 and limit 0x8000, and L=2 gives code 8 and limit 0x10000, capped
    // to 65535. first_index becomes 0 and 1.
    code = (code + length_count[L]) * 2;
    // The cap keeps a complete table's last limit above any value decode can see, since that value
    // is at most 0xFFFE.
    t.limit[L] = std::min(code << (15 - L), 65535u);
    t.first_index[L] = t.first_index[L - 1] + length_count[L - 1];
    next[L] = t.first_index[L];
  }
  for (u32 s = 0; s < count; s++)
    if (lengths[s] & 0x0F) t.symbols[next[lengths[s] & 0x0F]++] = s;
  t.symbol_count = count;
}

u32 ReferenceDecoder::decode(const Table& t) {
  u32 v = peek16() & 0xFFFE;
  u32 L = 15;
  // Takes the shortest length whose limit exceeds the peeked value. If none of lengths 1 to 14
  // matches, the length is 15.
  for (u32 l = 1; l <= 14; l++)
    if (v < t.limit[l]) {
      L = l;
      break;
    }
  skip_bits(L);
  u32 index = t.first_index[L] + ((v - t.limit[L - 1]) >> (16 - L));
  // An index past the table, from an incomplete code set, decodes as symbols[0].
  if (index >= t.symbol_count) index = 0;
  return t.symbols[index];
}

bool ReferenceDecoder::read_tables() {
  if (byte_pos_ > input_top_ - 25 && !refill()) return false;
  // Tables always start on a byte boundary.
  skip_bits((8 - bit_pos_) & 7);
  u32 v = peek16();
  if (v & 0x8000) {
    ppm_mode_ = true;
    reached_ppm = true;
    return false;
  }
  ppm_mode_ = false;
  prev_low_dist_ = 0;
  low_dist_repeat_ = 0;
  // Bit 0x4000 keeps the previous lengths, so new lengths are read as deltas against them. Without
  // it, the deltas apply to zeros.
  if (!(v & 0x4000)) memset(old_lengths_, 0, sizeof old_lengths_);
  skip_bits(2);
  u8 bit_lengths[20];
  for (u32 i = 0; i < 20;) {
    u32 n = read_bits(4);
    // In the bit-length table, 15 is an escape: a following 0 means a literal length of 15, and
    // any other z means z+2 zero lengths.
    if (n == 15) {
      u32 z = read_bits(4);
      if (z == 0) {
        bit_lengths[i++] = 15;
      } else {
        for (u32 k = 0; k < z + 2 && i < 20; k++) bit_lengths[i++] = 0;
      }
    } else {
      bit_lengths[i++] = u8(n);
    }
  }
  build(bit_lengths, 20, bitlen_);
  u8 length[404];
  for (u32 i = 0; i < 404;) {
    if (byte_pos_ > input_top_ - 5 && !refill()) return false;
    u32 x = decode(bitlen_);
    if (x < 16) {
      // Lengths are coded as deltas modulo 16. For example, old 14 plus delta 5 gives 3.
      length[i] = (x + old_lengths_[i]) & 0x0F;
      i++;
    } else if (x == 16 || x == 17) {
      u32 count = x == 16 ? read_bits(3) + 3 : read_bits(7) + 11;
      // A repeat with no previous length is rejected.
      if (i == 0) return false;
      for (u32 k = 0; k < count && i < 404; k++, i++) length[i] = length[i - 1];
    } else {
      u32 count = x == 18 ? read_bits(3) + 3 : read_bits(7) + 11;
      for (u32 k = 0; k < count && i < 404; k++) length[i++] = 0;
    }
  }
  tables_read_ = true;
  if (byte_pos_ > input_top_) return false;
  // The 404 lengths split into the main, distance, low-distance and repeat-length tables: 299 + 60
  // + 17 + 28.
  build(length, 299, main_);
  build(length + 299, 60, dist_);
  build(length + 359, 17, low_);
  build(length + 376, 28, rep_);
  memcpy(old_lengths_, length, 404);
  return true;
}

bool ReferenceDecoder::read_end_of_block() {
  u32 v = peek16();
  // A set top bit means new tables follow and the file goes on. Otherwise the file ends, and bit
  // 0x4000 tells whether the next solid file must read fresh tables.
  if (v & 0x8000) {
    skip_bits(1);
    tables_read_ = false;
    return read_tables();
  }
  skip_bits(2);
  tables_read_ = (v & 0x4000) == 0;
  return false;
}

void ReferenceDecoder::copy_match(u32 length, u32 distance) {
  u32 source = win_pos_ - distance;
  // Copies byte by byte, so an overlapping match repeats its source. Distance 1 with length 5
  // writes the previous byte five times.
  for (u32 i = 0; i < length; i++) {
    window_[win_pos_] = window_[source & MASK];
    source++;
    win_pos_ = (win_pos_ + 1) & MASK;
  }
}

static void push(u32* rep, u32 distance) {
  rep[3] = rep[2];
  rep[2] = rep[1];
  rep[1] = rep[0];
  rep[0] = distance;
}

bool ReferenceDecoder::lz_step() {
  u32 s = decode(main_);
  if (s < 256) {
    window_[win_pos_] = u8(s);
    // win_pos_ may reach WINDOW here; decode_file masks it before the next step.
    win_pos_++;
  } else if (s >= 271) {
    u32 k = s - 271;
    u32 length = length_base[k] + 3;
    if (length_bits[k]) length += read_bits(length_bits[k]);
    u32 d = decode(dist_);
    u32 distance = dist_base[d] + 1;
    u32 b = dist_bits[d];
    if (b > 0) {
      // Slots above 9 take their low 4 bits from the low table instead of raw bits. Value 16
      // reuses the previous low value for this match and the next 15.
      if (d > 9) {
        if (b > 4) distance += read_bits(b - 4) << 4;
        if (low_dist_repeat_ > 0) {
          low_dist_repeat_--;
          distance += prev_low_dist_;
        } else {
          u32 l = decode(low_);
          if (l == 16) {
            low_dist_repeat_ = 15;
            distance += prev_low_dist_;
          } else {
            distance += l;
            prev_low_dist_ = l;
          }
        }
      } else {
        distance += read_bits(b);
      }
    }
    // Far matches carry longer lengths: a distance of at least 0x2000 adds 1, and one of at least
    // 0x40000 adds 1 more.
    if (distance >= 0x2000) length++;
    if (distance >= 0x40000) length++;
    push(rep_dist_, distance);
    last_dist_ = distance;
    last_len_ = length;
    copy_match(length, distance);
  } else if (s == 256) {
    return read_end_of_block();
  } else if (s == 257) {
    return read_filter_record();
  } else if (s == 258) {
    // Symbol 258 repeats the last match. It does nothing before any match has set a length.
    if (last_len_ != 0) copy_match(last_len_, last_dist_);
  } else if (s <= 262) {
    // Symbols 259-262 pick repeat distance 0-3 and move it to the front of the list.
    u32 i = s - 259;
    u32 distance = rep_dist_[i];
    for (u32 j = i; j > 0; j--) rep_dist_[j] = rep_dist_[j - 1];
    rep_dist_[0] = distance;
    u32 r = decode(rep_);
    u32 length = length_base[r] + 2;
    if (length_bits[r]) length += read_bits(length_bits[r]);
    last_dist_ = distance;
    last_len_ = length;
    copy_match(length, distance);
  } else {
    // Symbols 263-270 are length-2 matches with short distances. For example, 265 gives distance 9
    // plus 3 bits.
    u32 k = s - 263;
    u32 distance = short_base[k] + 1 + read_bits(short_bits[k]);
    push(rep_dist_, distance);
    last_dist_ = distance;
    last_len_ = 2;
    copy_match(2, distance);
  }
  return true;
}

void ReferenceDecoder::write_data(const u8* data, u32 n) {
  // Bytes past dest_size_ are counted but not appended, which lets decode_file see the overrun.
  if (written_size_ < dest_size_) {
    u32 count = u32(std::min<i64>(n, dest_size_ - written_size_));
    output.append(reinterpret_cast<const char*>(data), count);
    passed_count += count;
  }
  written_size_ += n;
}

// Body length: (F & 7) + 1, where 7 means 7 plus a byte and 8 a 16-bit value.
bool ReferenceDecoder::read_filter_record() {
  u32 first = read_bits(8);
  // Length codes 0-5 give bodies of 1-6 bytes.
  u32 length = (first & 7) + 1;
  if (length == 7) {
    length = read_bits(8) + 7;
  } else if (length == 8) {
    length = read_bits(16);
  }
  std::vector<u8> body(length);
  for (u32 i = 0; i < length; i++) {
    if (byte_pos_ >= input_top_ - 1 && !refill() && i < length - 1) return false;
    body[i] = u8(read_bits(8));
  }
  return filters_.add_filter(u8(first), body.data(), length);
}

void ReferenceDecoder::write_span(u32 from, u32 count) {
  // A span that runs past the window end is written in two parts, the second starting at offset 0.
  u32 first = std::min(count, WINDOW - from);
  write_data(&window_[from], first);
  if (count > first) write_data(&window_[0], count - first);
}

// Pending filter blocks in queue order: the bytes before a complete block go
// out plain, the block as its filters' output; an incomplete block stops the
// flush at its start.
void ReferenceDecoder::flush_window(bool full) {
  u32 start = flushed_pos_;
  // When full is set, win_pos_ equals flushed_pos_, so the masked difference would be 0 rather
  // than a whole window.
  u32 size = full ? WINDOW : (win_pos_ - start) & MASK;
  for (u32 i = 0; i < filters_.slot_count(); i++) {
    FilterRecord* record = filters_.slot(i);
    if (!record) continue;
    // Blocks flagged for the next window are skipped once, on this pass only.
    if (record->next_window) {
      record->next_window = false;
      continue;
    }
    // This is the block's offset from the flush start. Blocks at or past size lie beyond the
    // decoded data.
    u32 offset = (record->block_start - start) & MASK;
    if (offset >= size) continue;
    write_span(start, offset);
    start = record->block_start;
    size -= offset;
    u32 length = record->block_length;
    // The block is not fully decoded yet. Stopping at its start keeps its bytes in the window for
    // a later flush.
    if (length > size) {
      for (u32 j = i; j < filters_.slot_count(); j++)
        if (filters_.slot(j)) filters_.slot(j)->next_window = false;
      flushed_pos_ = start;
      return;
    }
    // Filter output adds to written_size_ and passed_count like plain bytes do.
    FilterOutput out = filters_.run_block(i, window_.data(), written_size_);
    output.append(reinterpret_cast<const char*>(out.data), out.size);
    passed_count += out.size;
    written_size_ += out.size;
    start = (start + length) & MASK;
    size -= length;
  }
  write_span(start, size);
  flushed_pos_ = win_pos_ & MASK;
}

void ReferenceDecoder::decode_file(const std::vector<u8>& packed, i64 dest_size, bool solid, int version) {
  output.clear();
  passed_count = 0;
  read_calls = 0;
  reached_ppm = false;
  // Only versions 29 and 36 are decoded; any other version leaves the output empty.
  if (version != 29 && version != 36) return;
  packed_ = &packed;
  packed_used_ = 0;
  dest_size_ = dest_size;
  // A solid file keeps the window, tables, repeat distances and filters of the file before it.
  if (!solid) {
    tables_read_ = false;
    memset(rep_dist_, 0, sizeof rep_dist_);
    last_dist_ = last_len_ = 0;
    memset(old_lengths_, 0, sizeof old_lengths_);
    win_pos_ = flushed_pos_ = 0;
    filters_.drop_filters();
  }
  byte_pos_ = bit_pos_ = 0;
  written_size_ = 0;
  input_top_ = read_border_ = 0;
  if (!refill()) return;
  // A solid file whose predecessor left valid tables starts decoding without reading new ones.
  if ((!solid || !tables_read_) && !read_tables()) return;
  bool full = false;
  for (;;) {
    win_pos_ &= MASK;
    if (byte_pos_ > read_border_ && !refill()) break;
    // The longest match is 260 bytes: 224 + 3 + 31 + 2. Flushing below that much free space keeps
    // a match from overwriting unflushed bytes. When the two positions are equal, only full tells
    // a full window from an empty one.
    if ((((flushed_pos_ - win_pos_) & MASK) < 260 && flushed_pos_ != win_pos_) || full) {
      flush_window(full);
      full = false;
      // Decoding stops once more than dest_size_ bytes have been produced.
      if (written_size_ > dest_size_) return;
    }
    if (ppm_mode_) break;
    bool had_room = flushed_pos_ != win_pos_;
    if (!lz_step()) break;
    // full is set only when a step that started with room makes win_pos_ catch up with
    // flushed_pos_.
    full = had_room && (win_pos_ & MASK) == flushed_pos_;
  }
  flush_window(full);
}
