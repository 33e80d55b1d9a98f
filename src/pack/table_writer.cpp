#include "pack/table_writer.h"

#include <algorithm>
#include <vector>

#include "pack/huffman_builder.h"
#include "pack/lz_format.h"

namespace pack {

namespace {

struct LengthCode {
  uint8_t symbol;  // bit-length alphabet, 0..19
  uint8_t extra;   // run count minus the code's minimum
};

struct RunCode {
  int symbol;
  int min_count;
  int max_count;
  int extra_bits;
};
constexpr RunCode REPEAT_RUNS[2] = {{BL_REPEAT_SHORT, 3, 10, 3}, {BL_REPEAT_LONG, 11, 138, 7}};
constexpr RunCode ZERO_RUNS[2] = {{BL_ZEROS_SHORT, 3, 10, 3}, {BL_ZEROS_LONG, 11, 138, 7}};

// Cost of a symbol the bit-length code lacks: more than any real sequence.
constexpr uint32_t NO_CODE = 1u << 20;

struct TablePlan {
  std::vector<LengthCode> codes;
  uint8_t bl_lengths[BIT_LENGTH_SYMBOLS] = {};
  uint32_t bits = UINT32_MAX;
  bool delta = false;
};

// The bit-length table: 4-bit fields, where 15 is followed by 4 more bits:
// 0 for a length of 15, else the count of a zero run minus 2.
uint32_t bl_table_bits(const uint8_t* bl) {
  uint32_t bits = 0;
  for (int i = 0; i < BIT_LENGTH_SYMBOLS;) {
    int zeros = 0;
    while (i + zeros < BIT_LENGTH_SYMBOLS && bl[i + zeros] == 0 && zeros < 17) ++zeros;
    if (zeros >= 3) {
      bits += 8;
      i += zeros;
    } else {
      bits += bl[i] == BL_FIELD_ESCAPE ? 8 : 4;
      ++i;
    }
  }
  return bits;
}

void write_bl_table(BitWriter& out, const uint8_t* bl) {
  for (int i = 0; i < BIT_LENGTH_SYMBOLS;) {
    int zeros = 0;
    while (i + zeros < BIT_LENGTH_SYMBOLS && bl[i + zeros] == 0 && zeros < 17) ++zeros;
    if (zeros >= 3) {
      out.put(BL_FIELD_ESCAPE, 4);
      out.put(zeros - 2, 4);
      i += zeros;
    } else {
      out.put(bl[i], 4);
      if (bl[i] == BL_FIELD_ESCAPE) out.put(0, 4);
      ++i;
    }
  }
}

// The cheapest code sequence for `lengths` under the given symbol costs, by
// dynamic programming from the end: each entry is sent alone (as a delta from
// `previous`), or a run code covers it and the entries after it. Runs may
// overshoot the last entry; the decoder stops there.
std::vector<LengthCode> cheapest_codes(const uint8_t* lengths, const uint8_t* previous, const uint32_t* cost) {
  constexpr int N = TABLE_LENGTHS;
  uint32_t best[N + 1];
  LengthCode choice[N];
  int advance[N];
  best[N] = 0;
  for (int i = N - 1; i >= 0; --i) {
    uint8_t delta = (lengths[i] - previous[i]) & 0x0F;
    best[i] = cost[delta] + best[i + 1];
    choice[i] = {delta, 0};
    advance[i] = 1;
    auto try_runs = [&](const RunCode* runs, int run) {
      // A run reaching the end may be sent with any longer count.
      int reach = i + run == N ? 138 : run;
      for (int r = 0; r < 2; ++r) {
        const RunCode& rc = runs[r];
        for (int count = rc.min_count; count <= std::min(rc.max_count, reach); ++count) {
          int next = std::min(i + count, N);
          uint32_t c = cost[rc.symbol] + rc.extra_bits + best[next];
          if (c < best[i]) {
            best[i] = c;
            choice[i] = {static_cast<uint8_t>(rc.symbol), static_cast<uint8_t>(count - rc.min_count)};
            advance[i] = next - i;
          }
          if (next == N) break;
        }
      }
    };
    if (lengths[i] == 0) {
      int run = 0;
      while (i + run < N && lengths[i + run] == 0) ++run;
      try_runs(ZERO_RUNS, run);
    }
    if (i > 0) {
      int run = 0;
      while (i + run < N && lengths[i + run] == lengths[i - 1]) ++run;
      if (run > 0) try_runs(REPEAT_RUNS, run);
    }
  }
  std::vector<LengthCode> codes;
  for (int i = 0; i < N; i += advance[i]) codes.push_back(choice[i]);
  return codes;
}

uint32_t sequence_bits(const std::vector<LengthCode>& codes, const uint8_t* bl) {
  uint32_t bits = 0;
  for (const LengthCode& c : codes) {
    bits += bl[c.symbol];
    if (c.symbol == BL_REPEAT_SHORT || c.symbol == BL_ZEROS_SHORT) bits += 3;
    if (c.symbol == BL_REPEAT_LONG || c.symbol == BL_ZEROS_LONG) bits += 7;
  }
  return bits;
}

// Alternates between the cheapest sequence for a bit-length code and the
// optimal bit-length code for that sequence, keeping the best pair.
TablePlan plan_table_set(const uint8_t* lengths, const uint8_t* previous, bool delta) {
  uint32_t cost[BIT_LENGTH_SYMBOLS];
  std::fill(cost, cost + BIT_LENGTH_SYMBOLS, 4);  // a flat first guess
  TablePlan best;
  for (int round = 0; round < 3; ++round) {
    TablePlan plan;
    plan.delta = delta;
    plan.codes = cheapest_codes(lengths, previous, cost);
    uint32_t freq[BIT_LENGTH_SYMBOLS] = {};
    for (const LengthCode& c : plan.codes) ++freq[c.symbol];
    build_code_lengths(freq, BIT_LENGTH_SYMBOLS, MAX_CODE_LENGTH, plan.bl_lengths);
    plan.bits = 2 + bl_table_bits(plan.bl_lengths) + sequence_bits(plan.codes, plan.bl_lengths);
    for (int s = 0; s < BIT_LENGTH_SYMBOLS; ++s) cost[s] = plan.bl_lengths[s] ? plan.bl_lengths[s] : NO_CODE;
    if (plan.bits < best.bits) {
      best = std::move(plan);
    } else {
      break;
    }
  }
  return best;
}

TablePlan best_plan(const uint8_t* lengths, const uint8_t* previous) {
  static const uint8_t NOTHING[TABLE_LENGTHS] = {};
  TablePlan whole = plan_table_set(lengths, NOTHING, false);
  if (std::equal(previous, previous + TABLE_LENGTHS, NOTHING)) return whole;
  TablePlan delta = plan_table_set(lengths, previous, true);
  return delta.bits < whole.bits ? delta : whole;
}

}  // namespace

void write_table_set(BitWriter& out, const uint8_t* lengths, const uint8_t* previous) {
  TablePlan plan = best_plan(lengths, previous);
  out.put(0, 1);  // an LZ block, not PPMd
  out.put(plan.delta ? 1 : 0, 1);
  write_bl_table(out, plan.bl_lengths);
  uint16_t bl_codes[BIT_LENGTH_SYMBOLS];
  build_canonical_codes(plan.bl_lengths, BIT_LENGTH_SYMBOLS, bl_codes);
  for (const LengthCode& c : plan.codes) {
    out.put(bl_codes[c.symbol], plan.bl_lengths[c.symbol]);
    if (c.symbol == BL_REPEAT_SHORT || c.symbol == BL_ZEROS_SHORT) out.put(c.extra, 3);
    if (c.symbol == BL_REPEAT_LONG || c.symbol == BL_ZEROS_LONG) out.put(c.extra, 7);
  }
}

uint32_t table_set_bits(const uint8_t* lengths, const uint8_t* previous) { return best_plan(lengths, previous).bits; }

}  // namespace pack
