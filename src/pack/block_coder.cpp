/*
 * Codes each item through one routine, code_item, driven by two sinks: CountingSink tallies symbol
 * frequencies for building the tables, and WritingSink emits codes and extra bits. Both passes
 * therefore see the same symbol sequence. The low-distance codes are planned before both passes
 * and fed to each.
 */
#include "pack/block_coder.h"

namespace pack {

namespace {

// Only these send a low-distance symbol; slots up to LAST_DIRECT_SLOT carry all their extra bits
// raw.
bool has_low_symbol(const LzItem& item) {
  return item.kind == ItemKind::NEW_MATCH && dist_slot(item.distance - 1) > lz::LAST_DIRECT_SLOT;
}

// Calls sink.symbol(index in the table-set layout) and sink.bits(value,
// count) in the order the decoder reads them.
template <class Sink>
void code_item(const LzItem& item, uint8_t low_code, Sink& sink) {
  switch (item.kind) {
    case ItemKind::LITERAL:
      sink.symbol(MAIN_LENGTHS_AT + item.distance);
      break;
    case ItemKind::LAST_MATCH:
      sink.symbol(MAIN_LENGTHS_AT + lz::REPEAT_LAST_MATCH);
      break;
    case ItemKind::FILTER_RECORD:
      sink.symbol(MAIN_LENGTHS_AT + lz::FILTER_RECORD);
      break;
    case ItemKind::FILTER_BYTE:
      sink.bits(item.distance, 8);
      break;
    case ItemKind::REP_MATCH: {
      sink.symbol(MAIN_LENGTHS_AT + lz::RECENT_MATCH + item.rep_index);
      // Repeat-match lengths count from MIN_REP_LENGTH; the slot picks a symbol and length_bits
      // raw bits fill in the rest.
      uint32_t code = item.length - MIN_REP_LENGTH;
      uint32_t slot = length_slot(code);
      sink.symbol(REP_LEN_LENGTHS_AT + slot);
      sink.bits(code - lz::length_base[slot], lz::length_bits[slot]);
      break;
    }
    case ItemKind::SHORT_MATCH: {
      uint32_t value = item.distance - 1;
      uint32_t slot = short_slot(value);
      sink.symbol(MAIN_LENGTHS_AT + lz::SHORT_MATCH + slot);
      sink.bits(value - lz::short_base[slot], lz::short_bits[slot]);
      break;
    }
    case ItemKind::NEW_MATCH: {
      // The shortest new match allowed depends on the distance, so the length is coded as the
      // excess over it.
      uint32_t code = item.length - min_new_length(item.distance);
      uint32_t slot = length_slot(code);
      sink.symbol(MAIN_LENGTHS_AT + lz::NEW_MATCH + slot);
      sink.bits(code - lz::length_base[slot], lz::length_bits[slot]);
      uint32_t value = item.distance - 1;
      uint32_t dslot = dist_slot(value);
      sink.symbol(DIST_LENGTHS_AT + dslot);
      uint32_t extra = value - lz::distance_slots.base[dslot];
      int bits = lz::distance_slots.bits[dslot];
      if (dslot <= lz::LAST_DIRECT_SLOT) {
        sink.bits(extra, bits);
      } else {
        // Only the upper bits go raw; the low 4 travel as a low-distance symbol or are implied by
        // an earlier repeat.
        sink.bits(extra >> 4, bits - 4);
        if (low_code != LOW_IMPLIED) sink.symbol(LOW_DIST_LENGTHS_AT + low_code);
      }
      break;
    }
  }
}

struct CountingSink {
  SymbolCounts& counts;
  void symbol(int index) { ++counts.freq[index]; }
  // Raw bits need no table codes, so counting ignores them.
  void bits(uint32_t, int) {}
};

struct WritingSink {
  BitWriter& out;
  const CodeSet& codes;
  void symbol(int index) { out.put(codes.codes[index], codes.lengths[index]); }
  void bits(uint32_t value, int count) { out.put(value, count); }
};

}  // namespace

void plan_low_distance_codes(const LzItem* items, size_t count, uint32_t& prev_low, uint8_t* low_codes) {
  size_t i = 0;
  while (i < count) {
    if (!has_low_symbol(items[i])) {
      ++i;
      continue;
    }
    // Does a run of 16 long distances with the previous low bits start here?
    size_t j = i;
    int run = 0;
    for (; j < count && run < LOW_DIST_REPEAT_SPAN; ++j) {
      if (!has_low_symbol(items[j])) continue;
      if (((items[j].distance - 1) & 0x0F) != prev_low) break;
      ++run;
    }
    // Example: with prev_low 5 and sixteen long distances whose low bits are 5, the first gets
    // code 16 and every later item up to j gets 17; otherwise this item sends its own low bits,
    // which become prev_low.
    if (run == LOW_DIST_REPEAT_SPAN) {
      low_codes[i] = LOW_DIST_REPEAT;
      for (size_t k = i + 1; k < j; ++k) low_codes[k] = LOW_IMPLIED;
      i = j;
    } else {
      prev_low = (items[i].distance - 1) & 0x0F;
      low_codes[i] = static_cast<uint8_t>(prev_low);
      ++i;
    }
  }
}

void count_items(const LzItem* items, size_t count, const uint8_t* low_codes, SymbolCounts& counts) {
  CountingSink sink{counts};
  for (size_t i = 0; i < count; ++i) code_item(items[i], low_codes[i], sink);
}

SymbolCounts count_block(const LzItem* items, size_t count, uint32_t& prev_low, uint8_t* low_codes) {
  plan_low_distance_codes(items, count, prev_low, low_codes);
  SymbolCounts counts;
  count_items(items, count, low_codes, counts);
  // Counted so the table set gives it a code; write_items itself does not send it.
  ++counts.freq[MAIN_LENGTHS_AT + lz::END_OF_BLOCK];
  return counts;
}

void write_items(BitWriter& out, const LzItem* items, size_t count, const uint8_t* low_codes, const CodeSet& codes) {
  WritingSink sink{out, codes};
  for (size_t i = 0; i < count; ++i) code_item(items[i], low_codes[i], sink);
}

}  // namespace pack
