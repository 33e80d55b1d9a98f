// Estimated cost of every code, in 1/16 bits, for choosing between parses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pack/code_set.h"
#include "pack/lz_item.h"

namespace pack {

constexpr uint32_t PRICE_BIT = 16;

struct PriceModel {
  uint32_t literal[256];
  uint32_t last_match;                         // symbol 258
  uint32_t rep_match[4];                       // 259..262, length not included
  uint32_t rep_length[LENGTH_CODES];           // by length - 2, with its extra bits
  uint32_t short_match[8];                     // by slot, with its extra bits
  uint32_t new_length[LENGTH_CODES];           // main symbol by length code, with its extra bits
  uint32_t dist_slot_price[lz::DIST_SYMBOLS];  // with the extra bits sent directly
  uint32_t low_dist[16];                       // low-distance symbols

  // Prices of the codes of a table set; symbols without a code get a price
  // a little above the dearest one of their alphabet.
  static PriceModel from_codes(const CodeSet& codes);
  // A first guess before any table exists: literals priced by their
  // frequency in the data, other codes by typical lengths.
  static PriceModel initial(const uint8_t* data, size_t size);

  uint32_t distance(uint32_t distance) const {
    uint32_t value = distance - 1;
    uint32_t slot = dist_slot(value);
    uint32_t price = dist_slot_price[slot];
    if (slot > lz::LAST_DIRECT_SLOT) price += low_dist[value & 0x0F];
    return price;
  }
  uint32_t short_distance(uint32_t distance) const { return short_match[short_slot(distance - 1)]; }
};

}  // namespace pack
