// The LZ symbols of a block: literals and the four kinds of match.
#include "unpack/decompressor.h"
#include "unpack/match_copy.h"

using namespace lz;

// A step starts inside the margin and reads at most MAX_STEP_BITS; a
// BitBuffer refill reads up to 16 bytes past its position.
static_assert((MAX_STEP_BITS + 7) / 8 + 16 <= PackedInput::READ_MARGIN, "a step inside the margin reads valid bytes");
// The most bits each table reads in the fast loop: a 15-bit code and the
// extra bits after it.
constexpr u32 MAIN_CODE_BITS = 15 + 6;  // a short match's distance bits are the most
constexpr u32 DIST_CODE_BITS = 15 + extra_bits.dist[DIST_SYMBOLS - 1];
constexpr u32 LOW_DIST_CODE_BITS = 15;
constexpr u32 REP_LEN_CODE_BITS = 15 + 5;
constexpr u32 LITERAL_CODE_BITS = 15;

// Whether a refill leaves enough bits for `reads` in a row.
constexpr bool holds(u32 reads) { return BitBuffer::REFILL_BITS >= reads; }
static_assert(holds(MAIN_CODE_BITS) && holds(REP_LEN_CODE_BITS) && holds(LOW_DIST_CODE_BITS),
              "a refill covers any one code with its extra bits but a distance's");
// With a 64-bit word a refill comes only before each main, distance and
// repeat-length code: the bits left after a step, or after a literal and the
// main code after it, cover the next lookup, which then runs before the
// refill, while its load is under way, off the chain of dependent shifts and
// loads. A 32-bit word refills before every code, and between a distance
// code and its extra bits.
constexpr bool LOOKUP_BEFORE_REFILL = holds(DIST_CODE_BITS + LOW_DIST_CODE_BITS + HuffTable::FAST_BITS) &&
                                      holds(LITERAL_CODE_BITS + MAIN_CODE_BITS + HuffTable::FAST_BITS) &&
                                      holds(REP_LEN_CODE_BITS + HuffTable::FAST_BITS);
static_assert(LOOKUP_BEFORE_REFILL || BitBuffer::WORD_BITS == 32, "64-bit words keep the early lookup");

static inline u32 refill_and_decode(const HuffTable& table, BitBuffer& in, u32& extra) {
  if (!LOOKUP_BEFORE_REFILL) in.refill();
  u32 entry = table.lookup(in);
  if (LOOKUP_BEFORE_REFILL) in.refill();
  return table.decode(in, entry, extra);
}

static inline void push_distance(u32 (&rep)[4], u32 distance) {
  rep[3] = rep[2];
  rep[2] = rep[1];
  rep[1] = rep[0];
  rep[0] = distance;
}

// The state lives in locals while the run lasts: window stores could alias
// the members and would force them back to memory after every byte.
bool Decompressor::decode_lz_run(u32 fast_limit) {
  BitBuffer in(input_.bits);
  // next_byte() runs at most 8 bytes ahead of the position, so testing it
  // against the border ends a run at most 8 bytes early; the next symbol
  // then just goes through the main loop's checks.
  const u8* const input_end = in.data() + input_.read_border;
  MatchState m = match_;
  u8* const window = output_.data();
  u32 pos = output_.win_pos;

  do {
    u32 extra;
    u32 symbol = refill_and_decode(main_table_, in, extra);
    if (symbol < 256) {
      window[pos++] = u8(symbol);
      // Literals come in runs: a second code fits in the bits left, once
      // the margins are checked again.
      if (in.next_byte() > input_end || pos >= fast_limit) break;
      if (!LOOKUP_BEFORE_REFILL) in.refill();
      symbol = main_table_.decode(in, extra);
      if (symbol < 256) {
        window[pos++] = u8(symbol);
        continue;
      }
    }
    if (symbol >= NEW_MATCH) {
      u32 length = length_base[symbol - NEW_MATCH] + 3 + extra;
      u32 dist_slot =
          holds(DIST_CODE_BITS) ? refill_and_decode(dist_table_, in, extra) : dist_table_.decode_refilling(in, extra);
      u32 distance = distance_slots.base[dist_slot] + 1;
      if (dist_slot > LAST_DIRECT_SLOT) {
        distance += extra << 4;
        if (m.low_dist_repeat > 0) {
          m.low_dist_repeat--;
          distance += m.prev_low_dist;
        } else {
          if (!holds(DIST_CODE_BITS + LOW_DIST_CODE_BITS)) in.refill();
          u32 low = low_dist_table_.decode(in);
          if (low == 16) {
            m.low_dist_repeat = 15;
            distance += m.prev_low_dist;
          } else {
            distance += low;
            m.prev_low_dist = low;
          }
        }
      } else {
        distance += extra;
      }
      length += (distance >= LONGER_MATCH_DIST1) + (distance >= LONGER_MATCH_DIST2);
      push_distance(m.rep_dist, distance);
      m.last_dist = distance;
      m.last_len = length;
      pos = copy_match(window, pos, length, distance);
      continue;
    }
    if (symbol >= SHORT_MATCH) {
      u32 distance = short_base[symbol - SHORT_MATCH] + 1 + extra;
      push_distance(m.rep_dist, distance);
      m.last_dist = distance;
      m.last_len = 2;
      pos = copy_match(window, pos, 2, distance);
      continue;
    }
    if (symbol >= RECENT_MATCH) {
      // The chosen distance moves to the front, those before it one place
      // back. Selects, not indexing, keep the distances in registers.
      u32 i = symbol - RECENT_MATCH;
      u32(&rep)[4] = m.rep_dist;
      u32 distance = i == 0 ? rep[0] : i == 1 ? rep[1] : i == 2 ? rep[2] : rep[3];
      rep[3] = i >= 3 ? rep[2] : rep[3];
      rep[2] = i >= 2 ? rep[1] : rep[2];
      rep[1] = i >= 1 ? rep[0] : rep[1];
      rep[0] = distance;
      u32 slot = refill_and_decode(rep_len_table_, in, extra);
      u32 length = length_base[slot] + 2 + extra;
      m.last_dist = distance;
      m.last_len = length;
      pos = copy_match(window, pos, length, distance);
      continue;
    }
    if (symbol == REPEAT_LAST_MATCH) {
      if (m.last_len) pos = copy_match(window, pos, m.last_len, m.last_dist);
      continue;
    }
    // End of block or filter record: back to the members for the slow path.
    input_.bits.cursor = in.cursor();
    match_ = m;
    output_.win_pos = pos;
    if (symbol == FILTER_RECORD) return output_.filters.read_lz_record(input_);
    return read_end_of_block();
  } while (in.next_byte() <= input_end && pos < fast_limit);

  input_.bits.cursor = in.cursor();
  match_ = m;
  output_.win_pos = pos;
  return true;
}
