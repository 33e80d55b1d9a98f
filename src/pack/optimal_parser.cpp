/*
 * Finds matches for a block once, then parses it into LZ items by dynamic programming, segment by
 * segment, each segment ending where every reached path meets, at a long match or at MAX_SEGMENT.
 * find_matches fills first_match_ and matches_ and clears last_ends_, and each parse after it
 * reads them. With several threads, parse plans stretches from last_ends_ and parses them ahead on
 * workers from guessed states while it parses the first part itself. join_stretch then splices
 * each stretch in order into the true parse.
 */
#include "pack/optimal_parser.h"

#include <algorithm>
#include <thread>

namespace pack {

namespace {

// Longest stretch parsed before the cheapest path is fixed.
constexpr uint32_t MAX_SEGMENT = 4096;
// A step reaches at most a match, a literal and a repeat match further.
constexpr uint32_t MAX_STEP = 2 * lz::MAX_MATCH + 1;
// Path price of a position no step has reached yet; reach writes it lazily up to the new furthest
// position.
constexpr uint32_t UNREACHED = UINT32_MAX;
// A stretch parsed ahead costs a thread's start and, until the true parse
// meets it, parsing twice: shorter ones do not pay.
constexpr uint32_t MIN_STRETCH = 64 * 1024;

}  // namespace

OptimalParser::OptimalParser(const OptimalParams& params, int threads)
    : params_(params), finder_(params.depth, params.nice), scratch_(std::max(threads, 1)) {
  for (Scratch& scratch : scratch_) {
    // Sized past MAX_SEGMENT by MAX_STEP so that a step started at the last position of a segment
    // still lands inside.
    scratch.nodes.resize(MAX_SEGMENT + MAX_STEP + 1);
    scratch.path_prices.resize(scratch.nodes.size());
  }
  stretches_.resize(scratch_.size() - 1);
}

void OptimalParser::shift(uint32_t shift) { finder_.shift(shift); }

void OptimalParser::find_matches(const MatchWindow& window, uint32_t pos, uint32_t end) {
  block_pos_ = pos;
  block_end_ = end;
  last_ends_.clear();
  first_match_.clear();
  matches_.clear();
  Match found[MAX_MATCHES];
  uint32_t skip_until = pos;
  for (uint32_t p = pos; p < end; ++p) {
    first_match_.push_back(static_cast<uint32_t>(matches_.size()));
    // Positions whose hash would read beyond the held bytes get an empty match range and are not
    // inserted into the finder.
    if (p + HASH_LOOKAHEAD > window.end()) continue;
    uint32_t limit = std::min(end - p, lz::MAX_MATCH);
    // Inside a long match the parse does not stop, so those positions are
    // only inserted.
    if (p < skip_until) {
      finder_.skip(window, p);
      continue;
    }
    int count = finder_.find(window, p, limit, found);
    // The last found match is taken as the longest; at nice length or more it is extended from its
    // found length up to limit.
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
  // One thread per MIN_STRETCH bytes of block, plus one, up to the scratch count: a 150000-byte
  // block allows 150000 / 65536 + 1 = 3.
  const int count = static_cast<int>(std::min<size_t>(scratch_.size(), (block_end_ - block_pos_) / MIN_STRETCH + 1));
  std::vector<SegmentEnd> ends;
  if (count == 1) {
    parse_range(scratch_[0], window, regions, block_pos_, block_end_, state, items, ends);
  } else {
    plan_stretches(count, state);
    std::vector<std::thread> threads;
    for (int k = 1; k < count; ++k) {
      // Workers share this frame by reference and write only their own Stretch and Scratch; the
      // main thread reads them after every join.
      threads.emplace_back([&, k] {
        Stretch& stretch = stretches_[k - 1];
        uint32_t to = k + 1 < count ? stretches_[k].begin : block_end_;
        stretch.items.clear();
        stretch.ends.clear();
        parse_range(scratch_[k], window, regions, stretch.begin, to, stretch.guess, stretch.items, stretch.ends);
      });
    }
    parse_range(scratch_[0], window, regions, block_pos_, stretches_[0].begin, state, items, ends);
    for (std::thread& thread : threads) thread.join();
    // Stretches are joined in order, since each join continues from the true parse's last stopping
    // point.
    for (int k = 1; k < count; ++k) join_stretch(window, regions, stretches_[k - 1], items, ends);
  }
  state = ends.back().state;
  last_ends_.swap(ends);
}

void OptimalParser::parse_range(Scratch& scratch, const MatchWindow& window, const std::vector<PriceRegion>& regions,
                                uint32_t pos, uint32_t to, RepState state, std::vector<LzItem>& items,
                                std::vector<SegmentEnd>& ends) const {
  // A segment may stop past to, running into the next stretch; join_stretch copes by meeting
  // stopping points rather than stretch begins.
  while (pos < to) {
    pos = parse_segment(scratch, window, pos, regions, state, items);
    ends.push_back({pos, state, items.size()});
  }
}

// A stretch begins where the last parse stopped near its share of the block,
// with the state it had there: prices change little between passes, so the
// parse there mostly is the same. The first pass guesses the block's start state.
void OptimalParser::plan_stretches(int count, const RepState& state) {
  auto known = last_ends_.begin();
  uint32_t after = block_pos_;
  for (int k = 1; k < count; ++k) {
    Stretch& stretch = stretches_[k - 1];
    // The 64-bit product keeps block size times k from overflowing; the max with after + 1 keeps
    // begins strictly increasing.
    uint32_t share = block_pos_ + uint32_t(uint64_t(block_end_ - block_pos_) * k / count);
    share = std::max(share, after + 1);
    while (known != last_ends_.end() && known->pos < share) ++known;
    // A stopping point less than 32768 bytes past the share is used with its state, so share
    // 100000 and a stop at 100500 give begin 100500; on the first parse after find_matches
    // last_ends_ is empty, so the share and the start state are used.
    bool near = known != last_ends_.end() && known->pos < block_end_ && known->pos - share < MIN_STRETCH / 2;
    stretch.begin = near ? known->pos : share;
    stretch.guess = near ? known->state : state;
    after = stretch.begin;
  }
}

void OptimalParser::join_stretch(const MatchWindow& window, const std::vector<PriceRegion>& regions, Stretch& stretch,
                                 std::vector<LzItem>& items, std::vector<SegmentEnd>& ends) {
  // Takes the stretch's items from first_item on, and its stopping points from next_end on.
  auto take_rest = [&](size_t first_item, size_t next_end) {
    // Stretch item counts index stretch.items; the offset maps them into items modulo size_t:
    // items 500 and first_item 120 map a stretch count of 200 to 580.
    size_t offset = items.size() - first_item;
    items.insert(items.end(), stretch.items.begin() + first_item, stretch.items.end());
    for (size_t e = next_end; e < stretch.ends.size(); ++e) {
      const SegmentEnd& end = stretch.ends[e];
      ends.push_back({end.pos, end.state, end.items_end + offset});
    }
  };
  SegmentEnd at = ends.back();
  // The true parse stopped exactly at the stretch's begin with the guessed state, so all of the
  // stretch stands.
  if (at.pos == stretch.begin && at.state == stretch.guess) return take_rest(0, 0);
  const uint32_t stretch_end = stretch.ends.back().pos;
  size_t e = 0;
  // If the true parse has already passed the stretch's last stopping point, nothing of the stretch
  // is taken.
  while (at.pos < stretch_end) {
    while (stretch.ends[e].pos < at.pos) ++e;
    const SegmentEnd& meet = stretch.ends[e];
    if (meet.pos == at.pos && meet.state == at.state) return take_rest(meet.items_end, e + 1);
    at.pos = parse_segment(scratch_[0], window, at.pos, regions, at.state, items);
    at.items_end = items.size();
    ends.push_back(at);
  }
}

uint32_t OptimalParser::parse_segment(Scratch& scratch, const MatchWindow& window, uint32_t pos,
                                      const std::vector<PriceRegion>& regions, RepState& state,
                                      std::vector<LzItem>& items) const {
  std::vector<Node>& nodes = scratch.nodes;
  std::vector<uint32_t>& path_prices = scratch.path_prices;
  size_t region = 0;
  const PriceModel* prices = &regions[0].prices;
  const uint8_t* data = window.data();
  path_prices[0] = 0;
  nodes[0].state = state;
  uint32_t last = 0;  // furthest position reached so far
  uint32_t cur = 0;

  auto reach = [&](uint32_t to, uint32_t price, const LzItem& item, int steps = 1, const LzItem* lead = nullptr) {
    while (last < to) path_prices[++last] = UNREACHED;
    if (price < path_prices[to]) {
      path_prices[to] = price;
      Node& node = nodes[to];
      node.item = item;
      node.steps = static_cast<uint8_t>(steps);
      // Span counts the lead, the literal between and the item, so cur - span is where the step
      // began.
      node.span = static_cast<uint16_t>(item.length + (steps > 1) + (lead ? lead->length : 0));
      if (lead) node.lead = *lead;
    }
  };

  // After a step that ends at window position q with distance d newest, a
  // literal and the same distance again often follow (a one-byte change).
  auto reach_literal_then_rep0 = [&](uint32_t q, uint32_t d, uint32_t price, const LzItem* lead) {
    // Gives up when fewer than MIN_REP_LENGTH bytes follow the literal, or when the byte at q
    // already matches at d, where the previous step could simply go on.
    if (q + 1 + MIN_REP_LENGTH > block_end_ || data[q] == data[q - d]) return;
    if (data[q + 1] != data[q + 1 - d] || data[q + 2] != data[q + 2 - d]) return;
    uint32_t len = match_length(data + q + 1, data + q + 1 - d, 2, std::min(block_end_ - q - 1, MAX_REP_LENGTH));
    // Adds the literal at q, the newest repeat and its length to the price of the step before.
    price += prices->literal[data[q]] + prices->rep_match[0] + prices->rep_length[len - MIN_REP_LENGTH];
    reach(q + 1 + len - pos, price, {d, static_cast<uint16_t>(len), ItemKind::REP_MATCH, 0}, lead ? 3 : 2, lead);
  };

  for (;; ++cur) {
    const uint32_t p = pos + cur;
    if (cur > 0) {
      Node& node = nodes[cur];
      // A node's state is set only here, once no earlier position can offer a cheaper path to cur:
      // the state where the step began plus the lead and the item.
      node.state = nodes[cur - node.span].state;
      if (node.steps == 3) node.state.apply(node.lead);
      node.state.apply(node.item);
      // cur == last means no reached path goes past cur, so the cheapest path up to here can no
      // longer change and the segment ends.
      if (cur == last || p == block_end_ || cur >= MAX_SEGMENT) break;
    }
    while (region + 1 < regions.size() && regions[region + 1].begin <= p) prices = &regions[++region].prices;

    const Node& node = nodes[cur];
    const RepState& s = node.state;
    const uint32_t base = path_prices[cur];
    const uint32_t limit = block_end_ - p;
    // Distances above history would reach before window.start(), the start of the solid group.
    const uint32_t history = p - window.start();
    reach(cur + 1, base + prices->literal[data[p]], LzItem::literal(data[p]));
    if (s.dist[0] != 0 && s.dist[0] <= history) reach_literal_then_rep0(p, s.dist[0], base, nullptr);

    // A match this long is taken without looking further.
    LzItem longest{0, 0, ItemKind::LITERAL, 0};

    // Recent distances, and 258 for the newest one at its last length.
    for (int i = 0; i < 4; ++i) {
      uint32_t d = s.dist[i];
      if (d == 0 || d > history || limit < 2) continue;
      // A distance repeated at a lower index is tried only there.
      if (std::find(s.dist, s.dist + i, d) != s.dist + i) continue;
      if (data[p] != data[p - d] || data[p + 1] != data[p + 1 - d]) continue;
      uint32_t len = match_length(data + p, data + p - d, 2, std::min(limit, lz::MAX_MATCH));
      // The LAST_MATCH item takes exactly last_len bytes at its own price, whenever the match is
      // at least that long.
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
      // Tries a literal and the newest-repeat distance right after the longest repeat.
      reach_literal_then_rep0(p + len, d, rep_base + prices->rep_length[len - MIN_REP_LENGTH], &full);
      if (len > longest.length) longest = full;
    }

    // Found matches, each serving the lengths above the previous one.
    const Match* m = matches_.data() + first_match_[p - block_pos_];
    const Match* m_end = matches_.data() + first_match_[p - block_pos_ + 1];
    // Starting at 1, the first match serves lengths from max(2, min_len); matches of lengths 5
    // then 9 serve up to 5, then 6 to 9.
    uint32_t covered = 1;
    for (; m < m_end; ++m) {
      // A match of SHORT_MATCH_LENGTH is priced by short_distance alone, with no length price.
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
      // No length of this match is allowed at its distance, so it yields no full match.
      if (top < min_len) continue;
      LzItem full{m->distance, static_cast<uint16_t>(top), ItemKind::NEW_MATCH, 0};
      reach_literal_then_rep0(p + top, m->distance, match_base + prices->new_length[top - min_len], &full);
      if (top > longest.length) longest = full;
    }

    if (longest.length >= params_.nice) {
      // Whatever else reached beyond is dropped: the path ends with this match.
      last = cur + longest.length;
      Node& end_node = nodes[last];
      end_node.item = longest;
      end_node.steps = 1;
      end_node.span = longest.length;
      // Its state is set here, since the loop breaks before the usual state step for this node.
      end_node.state = s;
      end_node.state.apply(longest);
      cur = last;
      break;
    }
  }

  // Walk the cheapest path back from cur.
  size_t first = items.size();
  for (uint32_t at = cur; at > 0; at -= nodes[at].span) {
    const Node& node = nodes[at];
    items.push_back(node.item);
    // The literal is the byte just before the item.
    if (node.steps > 1) items.push_back(LzItem::literal(data[pos + at - node.item.length - 1]));
    if (node.steps > 2) items.push_back(node.lead);
  }
  // Items were pushed last first, so reversing gives lead, literal, item in stream order.
  std::reverse(items.begin() + first, items.end());
  state = nodes[cur].state;
  return pos + cur;
}

}  // namespace pack
