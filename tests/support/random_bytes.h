// Deterministic pseudo-random test data: the same seed gives the same bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <random>
#include <vector>

inline std::vector<uint8_t> random_bytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}
