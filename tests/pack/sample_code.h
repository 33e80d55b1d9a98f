// Sample x86 machine code for encoder tests.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

// Machine code as compilers leave it: short instructions from a small set,
// calls and jumps whose 32-bit targets cluster, and tables of addresses.
inline std::vector<uint8_t> code_like(size_t size, uint32_t seed) {
  static const uint8_t instructions[][4] = {{0x55, 0, 0, 0},    {0x8B, 0xEC, 0, 0}, {0x83, 0xEC, 0x10, 0},
                                            {0x89, 0x45, 0xF8}, {0x8B, 0x45, 0x08}, {0x5D, 0xC3, 0, 0},
                                            {0x85, 0xC0, 0, 0}, {0x33, 0xC0, 0, 0}, {0x6A, 0x00, 0, 0}};
  static const size_t lengths[] = {1, 2, 3, 3, 3, 2, 2, 2, 2};
  std::mt19937 rng(seed);
  std::vector<uint8_t> data;
  while (data.size() < size) {
    uint32_t kind = rng() % 16;
    if (kind < 9) {
      data.insert(data.end(), instructions[kind], instructions[kind] + lengths[kind]);
    } else if (kind < 14) {
      data.push_back(kind < 12 ? 0xE8 : 0xE9);  // call or jump, relative target
      uint32_t target = 0x1000 + rng() % 4096 * 16 - uint32_t(data.size());
      for (int i = 0; i < 4; i++) data.push_back(uint8_t(target >> (8 * i)));
    } else {
      for (int k = 0; k < 8; k++) {  // a jump table
        uint32_t address = 0x401000 + rng() % 512 * 4;
        for (int i = 0; i < 4; i++) data.push_back(uint8_t(address >> (8 * i)));
      }
    }
  }
  data.resize(size);
  return data;
}
