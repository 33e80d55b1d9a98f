/*
 * Turns a block of window bytes into LZ items. search finds each position's longest match and its
 * nearest 2-byte match, choose weighs those and the recent distances against sending the bytes as
 * literals, and parse walks the block, trying later starts before it commits. next_insert_ keeps
 * every position searched or inserted once and in order, found_ caches the last results for
 * look-ahead revisits, and literal_sums_ holds the block's running literal prices.
 */
#include "pack/lazy_parser.h"

#include <algorithm>

namespace pack {

namespace {

// Skipping starts after 128 literals in a row and grows by one position per 32 further literals,
// up to MAX_SKIP.
constexpr uint32_t SKIP_AFTER_LITERALS = 128;
constexpr uint32_t MAX_SKIP = 64;

}  // namespace

LazyParser::LazyParser(const LazyParams& params)
    : params_(params), finder_(params.hash_bits), head2_(size_t{1} << 16, NO_POSITION) {}

void LazyParser::shift(uint32_t shift) {
  finder_.shift(shift);
  for (uint32_t& p : head2_) p = shifted_position(p, shift);
}

// Positions are searched or inserted exactly once, in order; a result is
// kept for the few positions a lazy look-ahead may revisit.
const LazyParser::Found& LazyParser::search(const MatchWindow& window, uint32_t pos, uint32_t end) {
  // A position below next_insert_ gets its cached result, which holds only while it lies within
  // the last eight searched.
  Found& found = found_[pos & 7];
  if (pos < next_insert_) return found;
  found = {{0, 0}, 0};
  // Near the window's end there is too little to hash: no match, yet the position still counts as
  // done.
  if (pos + HASH_LOOKAHEAD <= window.end()) {
    // Capping the length at end - pos keeps matches inside the block.
    uint32_t limit = std::min(end - pos, lz::MAX_MATCH);
    found.longest = finder_.find(window, pos, limit, params_.depth, params_.nice);
    const uint8_t* p = window.data() + pos;
    uint32_t& slot = head2_[p[0] | (p[1] << 8)];
    // The previous position with the same two bytes must be in reach, before pos, at most 256
    // back, with two bytes left in the block.
    if (slot >= window.lowest_reach(pos) && slot < pos && pos - slot <= MAX_SHORT_DISTANCE && end - pos >= 2) {
      found.short_distance = pos - slot;
    }
    // The slot is updated after the test, so the match found is always an earlier position.
    slot = pos;
  }
  next_insert_ = pos + 1;
  return found;
}

void LazyParser::insert(const MatchWindow& window, uint32_t pos) {
  if (pos + HASH_LOOKAHEAD <= window.end()) {
    finder_.insert(window, pos);
    const uint8_t* p = window.data() + pos;
    head2_[p[0] | (p[1] << 8)] = pos;
  }
  next_insert_ = pos + 1;
}

int32_t LazyParser::literal_price(uint32_t from, uint32_t to) const {
  // Price of bytes [from, to) as literals: with sums 0, 5, 12 from block_pos_, two bytes from
  // block_pos_ cost 12.
  return static_cast<int32_t>(literal_sums_[to - block_pos_] - literal_sums_[from - block_pos_]);
}

LazyParser::Choice LazyParser::choose(const MatchWindow& window, uint32_t pos, uint32_t end, const PriceModel& prices,
                                      const RepState& state) {
  const Found& found = search(window, pos, end);
  const uint8_t* data = window.data();
  // The literal has saving 0, so a match wins only when it is cheaper than the literals it
  // replaces.
  Choice best{LzItem::literal(data[pos]), 0};
  auto consider = [&](LzItem item, uint32_t price) {
    int32_t saving = literal_price(pos, pos + item.length) - static_cast<int32_t>(price);
    if (saving > best.saving) best = {item, saving};
  };

  const uint32_t limit = end - pos;
  const uint32_t reach = pos - window.start();
  for (int i = 0; i < 4; ++i) {
    uint32_t d = state.dist[i];
    // Distance 0 is a ring slot never filled; a distance beyond reach would point before the
    // window's start.
    if (d == 0 || d > reach) continue;
    uint32_t len = match_length(data + pos, data + pos - d, 0, std::min(limit, lz::MAX_MATCH));
    // The last-match code repeats last_len at the newest distance, so it needs at least that many
    // matching bytes.
    if (i == 0 && state.last_len >= 2 && len >= state.last_len) {
      consider({d, static_cast<uint16_t>(state.last_len), ItemKind::LAST_MATCH, 0}, prices.last_match);
    }
    len = std::min(len, MAX_REP_LENGTH);
    if (len >= MIN_REP_LENGTH) {
      consider({d, static_cast<uint16_t>(len), ItemKind::REP_MATCH, static_cast<uint8_t>(i)},
               prices.rep_match[i] + prices.rep_length[len - MIN_REP_LENGTH]);
    }
  }
  const Match& m = found.longest;
  // Far distances need longer matches: a distance of lz::LONGER_MATCH_DIST1 or more needs 4 bytes,
  // not 3.
  if (m.length >= min_new_length(m.distance)) {
    uint32_t len = std::min(m.length, max_new_length(m.distance));
    consider({m.distance, static_cast<uint16_t>(len), ItemKind::NEW_MATCH, 0},
             prices.new_length[len - min_new_length(m.distance)] + prices.distance(m.distance));
  }
  if (found.short_distance != 0) {
    consider({found.short_distance, SHORT_MATCH_LENGTH, ItemKind::SHORT_MATCH, 0},
             prices.short_distance(found.short_distance));
  }
  return best;
}

void LazyParser::parse(const MatchWindow& window, uint32_t pos, uint32_t end, const PriceModel& prices, RepState& state,
                       std::vector<LzItem>& items) {
  next_insert_ = pos;
  block_pos_ = pos;
  // One entry more than the block, so literal_price can take any range up to end.
  literal_sums_.resize(end - pos + 1);
  literal_sums_[0] = 0;
  const uint8_t* data = window.data();
  for (uint32_t i = pos; i < end; ++i) {
    literal_sums_[i - pos + 1] = literal_sums_[i - pos] + prices.literal[data[i]];
  }

  uint32_t literal_run = 0;
  while (pos < end) {
    Choice choice = choose(window, pos, end, prices, state);
    // Would the same bytes pay more as literals followed by a later match?
    for (int step = 1;
         step <= params_.lazy_steps && choice.saving > 0 && choice.item.length < params_.nice && pos + step < end;
         ++step) {
      // When a later start pays more, the skipped bytes go out as literals, and step is reset so
      // the look-ahead starts again from there.
      Choice later = choose(window, pos + step, end, prices, state);
      if (later.saving > choice.saving) {
        for (int k = 0; k < step; ++k) items.push_back(LzItem::literal(data[pos + k]));
        pos += step;
        choice = later;
        step = 0;
      }
    }
    items.push_back(choice.item);
    // Only the committed item changes the state; the look-ahead choices above all priced from the
    // same state.
    state.apply(choice.item);
    pos += choice.item.length;
    while (next_insert_ < pos) insert(window, next_insert_);

    // In data that does not compress, search ever fewer positions: long
    // runs of literals make matches unlikely, and every search costs cache
    // misses. The positions passed over are not inserted either.
    literal_run = choice.item.kind == ItemKind::LITERAL ? literal_run + 1 : 0;
    if (literal_run > SKIP_AFTER_LITERALS) {
      // With 192 literals in a row, (192 - 128) / 32 = 2 positions are skipped; 64 are reached
      // after 2176.
      uint32_t skip = std::min({(literal_run - SKIP_AFTER_LITERALS) / 32, MAX_SKIP, end - pos});
      for (uint32_t k = 0; k < skip; ++k) items.push_back(LzItem::literal(data[pos + k]));
      pos += skip;
      literal_run += skip;
      // Skipped positions are never put in the tables, so later matches cannot start there.
      next_insert_ = std::max(next_insert_, pos);
    }
  }
}

}  // namespace pack
