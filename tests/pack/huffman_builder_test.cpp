/*
 * Tests the length-limited code builder three ways. First, every used symbol, and only a used one,
 * gets a length within the limit, and the Kraft sum shows a complete code. Second, when the limit
 * does not bind, the cost equals that of an unrestricted Huffman code built here with a heap.
 * Third, when the limit binds, the cost equals the best found by brute force over six symbols.
 * Small helpers wrap the builder, price a set of lengths and take the Kraft sum in units of 2^-15,
 * and a last test checks canonical code assignment.
 */
#include "pack/huffman_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <queue>
#include <random>
#include <vector>

using pack::build_canonical_codes;
using pack::build_code_lengths;

namespace {

std::vector<uint8_t> lengths_for(const std::vector<uint32_t>& freqs, int max_length) {
  std::vector<uint8_t> lengths(freqs.size());
  build_code_lengths(freqs.data(), static_cast<int>(freqs.size()), max_length, lengths.data());
  return lengths;
}

// Total encoded bits is each symbol's frequency times its length, summed in 64 bits because a
// weight near 2^30 times a length of 15 would overflow 32.
uint64_t cost(const std::vector<uint32_t>& freqs, const std::vector<uint8_t>& lengths) {
  uint64_t bits = 0;
  for (size_t s = 0; s < freqs.size(); ++s) bits += uint64_t{freqs[s]} * lengths[s];
  return bits;
}

// Kraft sum scaled by 2^15: exactly 2^15 for a complete code.
uint32_t kraft(const std::vector<uint8_t>& lengths) {
  uint32_t sum = 0;
  // A length L adds 2^(15-L) and an unused symbol adds nothing; two one-bit codes give 2^14 + 2^14
  // = 2^15.
  for (uint8_t len : lengths) sum += len ? 1u << (15 - len) : 0;
  return sum;
}

// Cost of an unrestricted Huffman code (the sum of all merged weights) and
// its longest code.
std::pair<uint64_t, int> huffman_cost(const std::vector<uint32_t>& freqs) {
  using Node = std::pair<uint64_t, int>;  // weight, depth below
  // Min-heap on (weight, depth). Each merge adds the merged weight once, so the total equals the
  // sum of frequency times depth, and depth keeps the taller subtree plus one.
  std::priority_queue<Node, std::vector<Node>, std::greater<>> heap;
  for (uint32_t f : freqs) {
    // Zero frequencies are skipped so absent symbols get no leaf.
    if (f) heap.push({f, 0});
  }
  uint64_t total = 0;
  while (heap.size() > 1) {
    Node a = heap.top();
    heap.pop();
    Node b = heap.top();
    heap.pop();
    total += a.first + b.first;
    heap.push({a.first + b.first, std::max(a.second, b.second) + 1});
  }
  return {total, heap.top().second};
}

// With Fibonacci weights Huffman puts one symbol at each depth, so 30 of them need depth 29, far
// past a limit of 15; the result always has at least two entries.
std::vector<uint32_t> fibonacci(int n) {
  std::vector<uint32_t> f{1, 1};
  while (static_cast<int>(f.size()) < n) f.push_back(f[f.size() - 1] + f[f.size() - 2]);
  return f;
}

}  // namespace

TEST(HuffmanBuilder, CodesAreCompleteWithinTheLimitAndOnlyForUsedSymbols) {
  std::mt19937 rng(7);
  std::vector<uint32_t> random(299);
  // About a third of the symbols get zero, scattering unused symbols among random weights.
  for (uint32_t& f : random) f = rng() % 3 == 0 ? 0 : rng() % 100000;
  std::vector<uint32_t> skewed(299, 1);
  // One symbol dominates, which pushes every other symbol deep.
  skewed[0] = 1u << 30;
  std::vector<uint32_t> gaps(60, 0);
  gaps[3] = 5;
  gaps[40] = 9;
  gaps[59] = 1;
  const std::vector<std::vector<uint32_t>> cases = {
      std::vector<uint32_t>(299, 1), fibonacci(30), skewed, random, gaps, {0, 0, 7, 0}, {3, 0, 0, 3},
  };
  for (const auto& freqs : cases) {
    std::vector<uint8_t> lengths = lengths_for(freqs, 15);
    int used = 0;
    for (size_t s = 0; s < freqs.size(); ++s) {
      // A used symbol must get a nonzero length and an unused one zero.
      EXPECT_EQ(freqs[s] == 0, lengths[s] == 0) << "symbol " << s;
      EXPECT_LE(lengths[s], 15);
      used += freqs[s] != 0;
    }
    // A lone symbol still needs a one-bit code; otherwise the code is complete.
    EXPECT_EQ(kraft(lengths), used == 1 ? 1u << 14 : 1u << 15);
  }
}

TEST(HuffmanBuilder, CostsNoMoreThanHuffmanWhenTheLimitDoesNotBind) {
  std::mt19937 rng(11);
  int compared = 0;
  for (int round = 0; round < 50; ++round) {
    // From 2 to 299 symbols, each with frequency 1..1000, so every symbol is used.
    std::vector<uint32_t> freqs(2 + rng() % 298);
    for (uint32_t& f : freqs) f = 1 + rng() % 1000;
    auto [huffman, depth] = huffman_cost(freqs);
    // Rounds whose Huffman tree is deeper than 15 are skipped; the last check demands that at
    // least 26 of the 50 rounds remain.
    if (depth > 15) continue;
    EXPECT_EQ(cost(freqs, lengths_for(freqs, 15)), huffman);
    ++compared;
  }
  EXPECT_GT(compared, 25);
}

TEST(HuffmanBuilder, IsOptimalUnderABindingLimit) {
  // Every assignment of lengths 1..3 to six symbols that fits a prefix code.
  std::mt19937 rng(3);
  for (int round = 0; round < 40; ++round) {
    std::vector<uint32_t> freqs(6);
    // The first 20 rounds draw weights 1..10, so ties are common; later rounds draw 1..10000.
    for (uint32_t& f : freqs) f = 1 + rng() % (round < 20 ? 10 : 10000);
    uint64_t best = UINT64_MAX;
    // 729 = 3^6, and each code's base-3 digits give lengths 1..3 to the six symbols. For example,
    // code 5 gives 3,2,1,1,1,1, whose Kraft sum 2^12 + 2^13 + 4·2^14 exceeds 2^15, so it is
    // skipped.
    for (int code = 0; code < 729; ++code) {
      std::vector<uint8_t> lengths(6);
      for (int s = 0, c = code; s < 6; ++s, c /= 3) lengths[s] = static_cast<uint8_t>(1 + c % 3);
      if (kraft(lengths) <= 1u << 15) best = std::min(best, cost(freqs, lengths));
    }
    std::vector<uint8_t> lengths = lengths_for(freqs, 3);
    EXPECT_LE(*std::max_element(lengths.begin(), lengths.end()), 3);
    EXPECT_EQ(cost(freqs, lengths), best);
  }
}

TEST(CanonicalCodes, AreAssignedByLengthThenSymbol) {
  const uint8_t lengths[] = {2, 1, 0, 3, 3};
  uint16_t codes[5];
  // For lengths 2,1,0,3,3, the lone one-bit symbol 1 gets 0. Length 2 starts at (0+1)<<1 = 10 for
  // symbol 0. Length 3 starts at (2+1)<<1 = 110, giving 110 and 111 to symbols 3 and 4. Symbol 2
  // has length 0 and is not checked.
  build_canonical_codes(lengths, 5, codes);
  EXPECT_EQ(codes[1], 0b0);
  EXPECT_EQ(codes[0], 0b10);
  EXPECT_EQ(codes[3], 0b110);
  EXPECT_EQ(codes[4], 0b111);
}
