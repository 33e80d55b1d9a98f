#include "pack/optimal_parser.h"

#include <algorithm>

namespace pack {

namespace {

// Longest stretch parsed before the cheapest path is fixed.
constexpr uint32_t MAX_SEGMENT = 4096;
// A step reaches at most a match, a literal and a repeat match further.
constexpr uint32_t MAX_STEP = 2 * lz::MAX_MATCH + 1;
constexpr uint32_t UNREACHED = UINT32_MAX;

}  // namespace

OptimalParser::OptimalParser(const OptimalParams& params)
    : params_(params),
      finder_(params.depth, params.nice),
      nodes_(MAX_SEGMENT + MAX_STEP + 1),
      path_prices_(nodes_.size()) {}

void OptimalParser::shift(uint32_t shift) { finder_.shift(shift); }

void OptimalParser::find_matches(const MatchWindow& window, uint32_t pos, uint32_t end) {
  block_pos_ = pos;
  block_end_ = end;
  first_match_.clear();
  matches_.clear();
  Match found[MAX_MATCHES];
  uint32_t skip_until = pos;
  for (uint32_t p = pos; p < end; ++p) {
    first_match_.push_back(static_cast<uint32_t>(matches_.size()));
    if (p + HASH_LOOKAHEAD > window.end()) continue;
    uint32_t limit = std::min(end - p, lz::MAX_MATCH);
    // Inside a long match the parse does not stop, so those positions are
    // only inserted.
    if (p < skip_until) {
      finder_.skip(window, p);
      continue;
    }
    int count = finder_.find(window, p, limit, found);
    if (count > 0 && found[count - 1].length >= params_.nice) {
      Match& longest = found[count - 1];
      const uint8_t* data = window.data() + p;
      longest.length = match_length(data, data - longest.distance, longest.length, limit);
      skip_until = p + longest.length;
    }
    matches_.insert(matches_.end(), found, found + count);
  }
  first_match_.push_back(static_cast<uint32_t>(matches_.size()));
}

void OptimalParser::parse(const MatchWindow& window, const std::vector<PriceRegion>& regions, RepState& state,
                          std::vector<LzItem>& items) {
  size_t region = 0;
  const PriceModel* prices = &regions[0].prices;
  uint32_t pos = block_pos_;
  while (pos < block_end_) pos = parse_segment(window, pos, prices, regions, region, state, items);
}

uint32_t OptimalParser::parse_segment(const MatchWindow& window, uint32_t pos, const PriceModel*& prices,
                                      const std::vector<PriceRegion>& regions, size_t& region, RepState& state,
                                      std::vector<LzItem>& items) {
  const uint8_t* data = window.data();
  path_prices_[0] = 0;
  nodes_[0].state = state;
  uint32_t last = 0;  // furthest position reached so far
  uint32_t cur = 0;

  auto reach = [&](uint32_t to, uint32_t price, const LzItem& item, int steps = 1, const LzItem* lead = nullptr) {
    while (last < to) path_prices_[++last] = UNREACHED;
    if (price < path_prices_[to]) {
      path_prices_[to] = price;
      Node& node = nodes_[to];
      node.item = item;
      node.steps = static_cast<uint8_t>(steps);
      node.span = static_cast<uint16_t>(item.length + (steps > 1) + (lead ? lead->length : 0));
      if (lead) node.lead = *lead;
    }
  };

  // After a step that ends at window position q with distance d newest, a
  // literal and the same distance again often follow (a one-byte change).
  auto reach_literal_then_rep0 = [&](uint32_t q, uint32_t d, uint32_t price, const LzItem* lead) {
    if (q + 1 + MIN_REP_LENGTH > block_end_ || data[q] == data[q - d]) return;
    if (data[q + 1] != data[q + 1 - d] || data[q + 2] != data[q + 2 - d]) return;
    uint32_t len = match_length(data + q + 1, data + q + 1 - d, 2, std::min(block_end_ - q - 1, MAX_REP_LENGTH));
    price += prices->literal[data[q]] + prices->rep_match[0] + prices->rep_length[len - MIN_REP_LENGTH];
    reach(q + 1 + len - pos, price, {d, static_cast<uint16_t>(len), ItemKind::REP_MATCH, 0}, lead ? 3 : 2, lead);
  };

  for (;; ++cur) {
    const uint32_t p = pos + cur;
    if (cur > 0) {
      Node& node = nodes_[cur];
      node.state = nodes_[cur - node.span].state;
      if (node.steps == 3) node.state.apply(node.lead);
      node.state.apply(node.item);
      if (cur == last || p == block_end_ || cur >= MAX_SEGMENT) break;
    }
    while (region + 1 < regions.size() && regions[region + 1].begin <= p) prices = &regions[++region].prices;

    const Node& node = nodes_[cur];
    const RepState& s = node.state;
    const uint32_t base = path_prices_[cur];
    const uint32_t limit = block_end_ - p;
    const uint32_t history = p - window.start();
    reach(cur + 1, base + prices->literal[data[p]], LzItem::literal(data[p]));
    if (s.dist[0] != 0 && s.dist[0] <= history) reach_literal_then_rep0(p, s.dist[0], base, nullptr);

    // A match this long is taken without looking further.
    LzItem longest{0, 0, ItemKind::LITERAL, 0};

    // Recent distances, and 258 for the newest one at its last length.
    for (int i = 0; i < 4; ++i) {
      uint32_t d = s.dist[i];
      if (d == 0 || d > history || limit < 2) continue;
      if (std::find(s.dist, s.dist + i, d) != s.dist + i) continue;
      if (data[p] != data[p - d] || data[p + 1] != data[p + 1 - d]) continue;
      uint32_t len = match_length(data + p, data + p - d, 2, std::min(limit, lz::MAX_MATCH));
      if (i == 0 && s.last_len >= 2 && len >= s.last_len) {
        LzItem item{d, static_cast<uint16_t>(s.last_len), ItemKind::LAST_MATCH, 0};
        reach(cur + s.last_len, base + prices->last_match, item);
        if (item.length > longest.length) longest = item;
      }
      len = std::min(len, MAX_REP_LENGTH);
      uint32_t rep_base = base + prices->rep_match[i];
      for (uint32_t l = MIN_REP_LENGTH; l <= len; ++l) {
        reach(cur + l, rep_base + prices->rep_length[l - MIN_REP_LENGTH],
              {d, static_cast<uint16_t>(l), ItemKind::REP_MATCH, static_cast<uint8_t>(i)});
      }
      LzItem full{d, static_cast<uint16_t>(len), ItemKind::REP_MATCH, static_cast<uint8_t>(i)};
      reach_literal_then_rep0(p + len, d, rep_base + prices->rep_length[len - MIN_REP_LENGTH], &full);
      if (len > longest.length) longest = full;
    }

    // Found matches, each serving the lengths above the previous one.
    const Match* m = matches_.data() + first_match_[p - block_pos_];
    const Match* m_end = matches_.data() + first_match_[p - block_pos_ + 1];
    uint32_t covered = 1;
    for (; m < m_end; ++m) {
      if (m->length == SHORT_MATCH_LENGTH) {
        reach(cur + 2, base + prices->short_distance(m->distance),
              {m->distance, SHORT_MATCH_LENGTH, ItemKind::SHORT_MATCH, 0});
        covered = 2;
        continue;
      }
      uint32_t min_len = min_new_length(m->distance);
      uint32_t top = std::min(m->length, max_new_length(m->distance));
      uint32_t match_base = base + prices->distance(m->distance);
      for (uint32_t l = std::max(covered + 1, min_len); l <= top; ++l) {
        reach(cur + l, match_base + prices->new_length[l - min_len],
              {m->distance, static_cast<uint16_t>(l), ItemKind::NEW_MATCH, 0});
      }
      covered = m->length;
      if (top < min_len) continue;
      LzItem full{m->distance, static_cast<uint16_t>(top), ItemKind::NEW_MATCH, 0};
      reach_literal_then_rep0(p + top, m->distance, match_base + prices->new_length[top - min_len], &full);
      if (top > longest.length) longest = full;
    }

    if (longest.length >= params_.nice) {
      // Whatever else reached beyond is dropped: the path ends with this match.
      last = cur + longest.length;
      Node& end_node = nodes_[last];
      end_node.item = longest;
      end_node.steps = 1;
      end_node.span = longest.length;
      end_node.state = s;
      end_node.state.apply(longest);
      cur = last;
      break;
    }
  }

  // Walk the cheapest path back from cur.
  size_t first = items.size();
  for (uint32_t at = cur; at > 0; at -= nodes_[at].span) {
    const Node& node = nodes_[at];
    items.push_back(node.item);
    if (node.steps > 1) items.push_back(LzItem::literal(data[pos + at - node.item.length - 1]));
    if (node.steps > 2) items.push_back(node.lead);
  }
  std::reverse(items.begin() + first, items.end());
  state = nodes_[cur].state;
  return pos + cur;
}

}  // namespace pack
