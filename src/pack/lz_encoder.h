// Our compressor for the LZ bit stream of format 2.9.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pack {

// Level 1 (fastest) to 5 (best); the archive's method byte is 0x30 + level.
constexpr int LZ_LEVEL_FASTEST = 1;
constexpr int LZ_LEVEL_NORMAL = 3;
constexpr int LZ_LEVEL_BEST = 5;

class LzEncoder {
 public:
  explicit LzEncoder(int level);
  ~LzEncoder();
  LzEncoder(const LzEncoder&) = delete;
  LzEncoder& operator=(const LzEncoder&) = delete;

  // Compresses one file into its packed data. With solid, the file continues
  // the previous file's window, recent distances and tables (the reader keeps
  // them across the files of a solid archive); without, everything restarts.
  std::vector<uint8_t> encode_file(const uint8_t* data, size_t size, bool solid);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pack
