// CRC-32 throughput on a 256 MB buffer: our two paths beside zlib and libdeflate.
#include <libdeflate.h>
#include <stdio.h>
#include <zlib.h>

#include <chrono>
#include <vector>

#include "crypt/crc32.h"
#include "crypt/variants.h"

namespace {

// Each row pairs a label with a function that returns the finished standard CRC-32 of a buffer,
// plus the CPU-feature mask that `cpu_has` must accept before `main` runs the row.
struct Engine {
  const char* name;
  u32 (*crc)(const u8*, size_t);  // the standard CRC-32 of the data
  u32 needs;
};

// Our two paths carry a raw CRC register, so they start it at 0xFFFFFFFF and invert the result,
// while zlib and libdeflate take 0 and return the finished value; all four rows should then print
// one CRC. `main` treats index 2 as zlib and index 3 as libdeflate, so the order matters.
const Engine engines[] = {
    {"ours, portable", [](const u8* p, size_t n) { return ~crc32_portable(0xFFFFFFFF, p, n); }, 0},
    {"ours, PCLMUL", [](const u8* p, size_t n) { return ~crc32_pclmul(0xFFFFFFFF, p, n); }, CRC32_PCLMUL_NEEDS},
    {"zlib crc32", [](const u8* p, size_t n) { return u32(crc32(0, p, uInt(n))); }, 0},
    {"libdeflate_crc32", [](const u8* p, size_t n) { return libdeflate_crc32(0, p, n); }, 0},
};

// Best of several passes, in GB/s.
double throughput(const Engine& engine, const std::vector<u8>& data, u32& result) {
  // Starting this high lets the first pass always set `best`; `result` ends up holding the CRC
  // from the last pass.
  double best = 1e30;
  for (int pass = 0; pass < 5; pass++) {
    auto start = std::chrono::steady_clock::now();
    result = engine.crc(data.data(), data.size());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  // For example, 268435456 bytes in a best pass of 0.05 s gives 5.37 GB/s.
  return double(data.size()) / best / 1e9;
}

}  // namespace

int main() {
  // 256 << 20 is 268435456 bytes.
  std::vector<u8> data(size_t(256) << 20);
  u64 x = 0x9E3779B97F4A7C15;
  // A shift-and-xor generator fills the buffer with the same pseudo-random bytes on every run.
  for (u8& b : data) x ^= x << 13, x ^= x >> 7, x ^= x << 17, b = u8(x);
  // Runs before any engine, outside the timed passes.
  build_crc_table();

  // A speed left at zero marks an engine that the CPU cannot run, and that row prints n/a.
  double speed[4] = {};
  u32 crc[4] = {};
  for (int i = 0; i < 4; i++)
    if (cpu_has(engines[i].needs)) speed[i] = throughput(engines[i], data, crc[i]);

  printf("CRC-32 of 256 MB (best of 5)\n");
  printf("%-18s %8s %9s %13s  %s\n", "engine", "GB/s", "vs zlib", "vs libdeflate", "crc");
  for (int i = 0; i < 4; i++) {
    if (!speed[i]) {
      printf("%-18s %8s\n", engines[i].name, "n/a");
      continue;
    }
    // The zlib and libdeflate rows need no CPU feature, so they are always measured and can serve
    // as divisors. The libdeflate CRC is the reference for MISMATCH.
    printf("%-18s %8.2f %8.2fx %12.2fx  %08x%s\n", engines[i].name, speed[i], speed[i] / speed[2], speed[i] / speed[3],
           crc[i], crc[i] == crc[3] ? "" : "  MISMATCH");
  }
  return 0;
}
