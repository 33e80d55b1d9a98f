/*
 * Turns code lengths, or rough guesses when no tables exist, into symbol prices in 1/16 bits.
 * fill_derived then combines those prices with each code's extra bits into the tables of
 * PriceModel that the parser reads.
 */
#include "pack/price_model.h"

#include <algorithm>
#include <cmath>

namespace pack {

namespace {

// Alphabet prices from code lengths.
void prices_from_lengths(const uint8_t* lengths, int count, uint32_t* prices) {
  // An alphabet with no codes at all prices every symbol at 6 bits; otherwise a longest code of 9
  // gives missing symbols 10 * 16 = 160.
  int longest = 0;
  for (int s = 0; s < count; ++s) longest = std::max<int>(longest, lengths[s]);
  // An unused symbol would get a code about as long as the rarest used one.
  uint32_t missing = longest ? std::min(longest + 1, MAX_CODE_LENGTH) * PRICE_BIT : 6 * PRICE_BIT;
  for (int s = 0; s < count; ++s) prices[s] = lengths[s] ? lengths[s] * PRICE_BIT : missing;
}

// rep_length and new_length are indexed by length code and include the extra bits of that code's
// slot.
void fill_derived(PriceModel& model, const uint32_t* main, const uint32_t* dist, const uint32_t* low,
                  const uint32_t* rep_len) {
  for (int b = 0; b < 256; ++b) model.literal[b] = main[b];
  model.last_match = main[lz::REPEAT_LAST_MATCH];
  for (int i = 0; i < 4; ++i) model.rep_match[i] = main[lz::RECENT_MATCH + i];
  for (uint32_t code = 0; code < LENGTH_CODES; ++code) {
    uint32_t slot = length_slot(code);
    model.rep_length[code] = rep_len[slot] + lz::length_bits[slot] * PRICE_BIT;
    model.new_length[code] = main[lz::NEW_MATCH + slot] + lz::length_bits[slot] * PRICE_BIT;
  }
  for (int k = 0; k < 8; ++k) model.short_match[k] = main[lz::SHORT_MATCH + k] + lz::short_bits[k] * PRICE_BIT;
  for (uint32_t slot = 0; slot < lz::DIST_SYMBOLS; ++slot) {
    // Slots above LAST_DIRECT_SLOT send their low four bits through the low-distance alphabet,
    // which distance() adds from low_dist.
    int direct = lz::distance_slots.bits[slot] - (slot > lz::LAST_DIRECT_SLOT ? 4 : 0);
    model.dist_slot_price[slot] = dist[slot] + direct * PRICE_BIT;
  }
  for (int l = 0; l < 16; ++l) model.low_dist[l] = low[l];
}

}  // namespace

// Each alphabet is priced on its own slice of one shared array, at the alphabet's offset.
PriceModel PriceModel::from_codes(const CodeSet& codes) {
  uint32_t prices[TABLE_LENGTHS];
  for (const Alphabet& a : TABLE_ALPHABETS) prices_from_lengths(codes.lengths + a.at, a.size, prices + a.at);
  PriceModel model;
  fill_derived(model, prices + MAIN_LENGTHS_AT, prices + DIST_LENGTHS_AT, prices + LOW_DIST_LENGTHS_AT,
               prices + REP_LEN_LENGTHS_AT);
  return model;
}

PriceModel PriceModel::initial(const uint8_t* data, size_t size) {
  uint32_t counts[256] = {};
  for (size_t i = 0; i < size; ++i) ++counts[data[i]];
  uint32_t main[lz::MAIN_SYMBOLS];
  for (int b = 0; b < 256; ++b) {
    // The 0.5 and 128 keep unseen bytes priced: an empty block gives p = 0.5 / 128 = 1/256, 8
    // bits, or 128. The clamp keeps every literal between 1 and 15 bits.
    double p = (counts[b] + 0.5) / (size + 128.0);
    main[b] = static_cast<uint32_t>(std::clamp(-std::log2(p), 1.0, 15.0) * PRICE_BIT);
  }
  for (uint32_t s = 256; s < lz::MAIN_SYMBOLS; ++s) main[s] = 8 * PRICE_BIT;
  // The other recent-match symbols keep the 8 bits set just above.
  main[lz::REPEAT_LAST_MATCH] = main[lz::RECENT_MATCH] = 6 * PRICE_BIT;
  // New-match symbols start at 6 bits and grow by one bit every four symbols.
  for (uint32_t s = lz::NEW_MATCH; s < lz::MAIN_SYMBOLS; ++s) main[s] = (6 + (s - lz::NEW_MATCH) / 4) * PRICE_BIT;
  uint32_t dist[lz::DIST_SYMBOLS], low[lz::LOW_DIST_SYMBOLS], rep_len[lz::REP_LEN_SYMBOLS];
  for (uint32_t s = 0; s < lz::DIST_SYMBOLS; ++s) dist[s] = (4 + s / 12) * PRICE_BIT;
  for (uint32_t s = 0; s < lz::LOW_DIST_SYMBOLS; ++s) low[s] = 4 * PRICE_BIT;
  for (uint32_t s = 0; s < lz::REP_LEN_SYMBOLS; ++s) rep_len[s] = (2 + s / 4) * PRICE_BIT;
  PriceModel model;
  fill_derived(model, main, dist, low, rep_len);
  return model;
}

}  // namespace pack
