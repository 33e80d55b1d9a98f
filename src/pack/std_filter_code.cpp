#include "pack/std_filter_code.h"

#include <cstring>

#include "crypt/crc32.h"

namespace pack {

namespace {

// The conditions on a program of fixed length: CRC32 equal to the target and
// byte 0 equal to the XOR of the others. Both are affine over GF(2) in the
// program's bits, so with all bytes but five fixed, the 40 unknown bits
// (byte 0 and four more) solve a 40 x 40 linear system: column j holds the
// change that flipping unknown bit j makes to the 40 condition bits.
constexpr int UNKNOWNS = 40;

uint64_t conditions(const std::vector<uint8_t>& code, uint32_t target_crc) {
  uint32_t crc = ~crc32_update(0xFFFFFFFF, code.data(), code.size()) ^ target_crc;
  uint8_t x = 0;
  for (size_t i = 1; i < code.size(); ++i) x ^= code[i];
  return uint64_t(crc) | uint64_t(uint8_t(x ^ code[0])) << 32;
}

void flip(std::vector<uint8_t>& code, const size_t (&bytes)[5], int bit) {
  code[bytes[bit / 8]] ^= uint8_t(1 << bit % 8);
}

// Gauss-Jordan elimination; false when the free bytes chosen do not span
// the conditions.
bool solve(std::vector<uint8_t>& code, const size_t (&bytes)[5], uint32_t target_crc) {
  uint64_t base = conditions(code, target_crc);
  uint64_t column[UNKNOWNS];
  for (int j = 0; j < UNKNOWNS; ++j) {
    flip(code, bytes, j);
    column[j] = conditions(code, target_crc) ^ base;
    flip(code, bytes, j);
  }
  // Rows of the augmented system: bit j = coefficient of unknown j, bit 40 = right side.
  uint64_t rows[UNKNOWNS];
  for (int r = 0; r < UNKNOWNS; ++r) {
    rows[r] = (base >> r & 1) << UNKNOWNS;
    for (int j = 0; j < UNKNOWNS; ++j) rows[r] |= (column[j] >> r & 1) << j;
  }
  for (int j = 0; j < UNKNOWNS; ++j) {
    int pivot = j;
    while (pivot < UNKNOWNS && !(rows[pivot] >> j & 1)) ++pivot;
    if (pivot == UNKNOWNS) return false;
    std::swap(rows[j], rows[pivot]);
    for (int r = 0; r < UNKNOWNS; ++r)
      if (r != j && (rows[r] >> j & 1)) rows[r] ^= rows[j];
  }
  for (int j = 0; j < UNKNOWNS; ++j)
    if (rows[j] >> UNKNOWNS & 1) flip(code, bytes, j);
  return conditions(code, target_crc) == 0;
}

std::vector<uint8_t> make_code(const StdFilterSignature& s) {
  build_crc_table();
  static const char text[] = "Zepora standard filter ";
  for (size_t first = 1; first + 4 <= s.code_length; ++first) {
    std::vector<uint8_t> code(s.code_length);
    for (size_t i = 0; i < code.size(); ++i) code[i] = uint8_t(text[i % (sizeof text - 1)] + s.type);
    const size_t bytes[5] = {0, first, first + 1, first + 2, first + 3};
    if (solve(code, bytes, s.crc)) return code;
  }
  return {};  // not reached: the first choice already has full rank for every row
}

}  // namespace

const std::vector<uint8_t>& standard_filter_code(StdFilterType type) {
  static std::vector<uint8_t> codes[8];
  std::vector<uint8_t>& code = codes[type & 7];
  if (code.empty())
    for (const StdFilterSignature& s : std_filter_signatures)
      if (s.type == type) code = make_code(s);
  return code;
}

}  // namespace pack
