#include "pack/block_splitter.h"

#include <cmath>

#include "pack/block_coder.h"
#include "pack/code_set.h"

namespace pack {

namespace {

// Rough cost of sending a table set, by the number of symbols with a code.
// Tuned on text, headers and x86 code: above what a set really costs, which
// makes up for entropy underestimating the Huffman codes of small blocks.
constexpr double TABLE_BASE_BITS = 60;
constexpr double TABLE_BITS_PER_SYMBOL = 6;

// Finer segments find better boundaries; merging them costs O(segments^2).
constexpr size_t SEGMENT_ITEMS = 512;

double estimated_bits(const SymbolCounts& counts) {
  double bits = TABLE_BASE_BITS;
  for (const Alphabet& a : TABLE_ALPHABETS) {
    double total = 0, sum = 0;
    for (int s = a.at; s < a.at + a.size; ++s) {
      double f = counts.freq[s];
      if (f == 0) continue;
      total += f;
      sum += f * std::log2(f);
      bits += TABLE_BITS_PER_SYMBOL;
    }
    if (total > 0) bits += total * std::log2(total) - sum;
  }
  return bits;
}

double merged_bits(const SymbolCounts& a, const SymbolCounts& b) {
  SymbolCounts counts = a;
  counts.add(b);
  return estimated_bits(counts);
}

}  // namespace

const std::vector<size_t>& BlockSplitter::split(const LzItem* items, size_t count) {
  // Low bits are counted as sent one by one; repeats are planned per block later.
  low_codes_.resize(count);
  for (size_t i = 0; i < count; ++i) low_codes_[i] = (items[i].distance - 1) & 0x0F;

  const size_t n = (count + SEGMENT_ITEMS - 1) / SEGMENT_ITEMS;
  groups_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    size_t begin = i * SEGMENT_ITEMS;
    Group& g = groups_[i];
    g.end = std::min(begin + SEGMENT_ITEMS, count);
    g.counts = SymbolCounts{};
    count_items(items + begin, g.end - begin, low_codes_.data() + begin, g.counts);
    g.cost = estimated_bits(g.counts);
  }

  next_.resize(n);
  gain_.assign(n, 0);
  auto update_gain = [&](size_t i) {
    size_t j = next_[i];
    if (j < n) gain_[i] = groups_[i].cost + groups_[j].cost - merged_bits(groups_[i].counts, groups_[j].counts);
  };
  for (size_t i = 0; i < n; ++i) next_[i] = i + 1;
  for (size_t i = 0; i + 1 < n; ++i) update_gain(i);
  while (true) {
    size_t best = n, before_best = n;
    for (size_t i = 0, before = n; i < n && next_[i] < n; before = i, i = next_[i]) {
      if (best == n || gain_[i] > gain_[best]) {
        best = i;
        before_best = before;
      }
    }
    if (best == n || gain_[best] <= 0) break;
    Group& merged = groups_[best];
    const Group& absorbed = groups_[next_[best]];
    merged.counts.add(absorbed.counts);
    merged.cost = estimated_bits(merged.counts);
    merged.end = absorbed.end;
    next_[best] = next_[next_[best]];
    update_gain(best);
    if (before_best < n) update_gain(before_best);
  }

  ends_.clear();
  for (size_t i = 0; i < n; i = next_[i]) ends_.push_back(groups_[i].end);
  return ends_;
}

}  // namespace pack
