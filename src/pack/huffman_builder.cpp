#include "pack/huffman_builder.h"

#include <algorithm>
#include <vector>

namespace pack {

namespace {

struct Node {
  uint64_t weight;
  int leaf;  // the symbol, or -1 for a package of two nodes of the level below
};

}  // namespace

// Package-merge: level 0 lists the leaves; every higher level merges the
// leaves with the pairwise packages of the level below. The cheapest 2n - 2
// nodes of the top level are the optimal selection, and a symbol's code
// length is the number of times it is selected across the levels.
void build_code_lengths(const uint32_t* freqs, int count, int max_length, uint8_t* lengths) {
  std::fill(lengths, lengths + count, 0);
  std::vector<Node> leaves;
  for (int s = 0; s < count; ++s) {
    if (freqs[s] > 0) leaves.push_back({freqs[s], s});
  }
  const int n = static_cast<int>(leaves.size());
  if (n == 0) return;
  if (n == 1) {
    lengths[leaves[0].leaf] = 1;
    return;
  }
  std::sort(leaves.begin(), leaves.end(), [](const Node& a, const Node& b) {
    return a.weight < b.weight || (a.weight == b.weight && a.leaf < b.leaf);
  });

  std::vector<std::vector<Node>> levels(max_length);
  levels[0] = leaves;
  for (int level = 1; level < max_length; ++level) {
    const std::vector<Node>& below = levels[level - 1];
    std::vector<Node>& merged = levels[level];
    merged.reserve(n + below.size() / 2);
    size_t leaf = 0;
    for (size_t pair = 0; pair + 1 < below.size(); pair += 2) {
      uint64_t package = below[pair].weight + below[pair + 1].weight;
      while (leaf < leaves.size() && leaves[leaf].weight <= package) merged.push_back(leaves[leaf++]);
      merged.push_back({package, -1});
    }
    while (leaf < leaves.size()) merged.push_back(leaves[leaf++]);
  }

  size_t take = 2 * static_cast<size_t>(n) - 2;
  for (int level = max_length - 1; level >= 0; --level) {
    size_t packages = 0;
    for (size_t i = 0; i < take; ++i) {
      const Node& node = levels[level][i];
      if (node.leaf >= 0) {
        ++lengths[node.leaf];
      } else {
        ++packages;
      }
    }
    take = 2 * packages;
  }
}

void build_canonical_codes(const uint8_t* lengths, int count, uint16_t* codes) {
  int length_count[16] = {};
  for (int s = 0; s < count; ++s) ++length_count[lengths[s]];
  length_count[0] = 0;
  uint32_t next_code[16] = {};
  uint32_t code = 0;
  for (int length = 1; length < 16; ++length) {
    code = (code + length_count[length - 1]) << 1;
    next_code[length] = code;
  }
  for (int s = 0; s < count; ++s) {
    codes[s] = lengths[s] ? static_cast<uint16_t>(next_code[lengths[s]]++) : 0;
  }
}

}  // namespace pack
