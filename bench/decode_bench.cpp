// The decoder alone, in memory, as each build runs it: natively, and in the
// stub's 32-bit cross build under Wine, on the same packed streams. Side by
// side the two show what the stub's code generation costs, without the
// installer's start-up, file I/O or window messages.
//
// Packing needs the encoder, so only the native build packs:
//   decode_bench pack LEVEL lz|ppmd|auto OUTPUT.stream FILE   (native only)
//   decode_bench [--runs N] STREAM...
// Each stream is decoded N times (default 7) through the same Decompressor,
// with the CRC-32 of the output kept as an extraction keeps it; the fastest
// run counts, so that other load on the machine shows least.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include "archive/format.h"
#include "checked_sink.h"
#include "crypt/crc32.h"
#include "unpack/decompressor.h"
#include "unpack/memory_streams.h"
#ifdef ZEP_DECODE_BENCH_PACKS
#include "pack/stream_encoder.h"
#endif

namespace {

using Bytes = std::vector<u8>;

// A stream file: this tag, the unpacked size and CRC-32, then the packed bytes.
constexpr char STREAM_TAG[8] = {'z', 'e', 'p', 's', 't', 'r', 'm', '1'};

[[noreturn]] void fail(const std::string& what) {
  fprintf(stderr, "decode_bench: %s\n", what.c_str());
  exit(1);
}

Bytes read_file(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) fail(std::string("cannot open ") + path);
  Bytes data;
  u8 chunk[1 << 16];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + n);
  fclose(f);
  return data;
}

u64 get_le(const u8* p, int bytes) {
  u64 value = 0;
  for (int i = bytes - 1; i >= 0; i--) value = value << 8 | p[i];
  return value;
}

#ifdef ZEP_DECODE_BENCH_PACKS
void put_le(Bytes& out, u64 value, int bytes) {
  for (int i = 0; i < bytes; i++) out.push_back(u8(value >> (8 * i)));
}

int pack_stream(int level, const char* method, const char* output, const char* input) {
  Bytes data = read_file(input);
  pack::StreamOptions options;
  options.level = level;
  options.filters = true;
  options.ppm = pack::default_ppm_settings(level);
  options.method = !strcmp(method, "lz")     ? pack::Method::LZ
                   : !strcmp(method, "ppmd") ? pack::Method::PPMD
                                             : pack::Method::AUTO;
  Bytes packed = pack::StreamEncoder(options).encode_file(data.data(), data.size(), false);
  Bytes out(STREAM_TAG, STREAM_TAG + sizeof STREAM_TAG);
  put_le(out, data.size(), 8);
  put_le(out, crc32_update(0xFFFFFFFF, data.data(), data.size()), 4);
  out.insert(out.end(), packed.begin(), packed.end());
  FILE* f = fopen(output, "wb");
  if (!f || fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f) != 0)
    fail(std::string("cannot write ") + output);
  return 0;
}
#endif

void run_stream(const char* path, int runs) {
  Bytes file = read_file(path);
  const size_t header = sizeof STREAM_TAG + 12;
  if (file.size() < header || memcmp(file.data(), STREAM_TAG, sizeof STREAM_TAG) != 0)
    fail(std::string(path) + " is not a stream file");
  u64 size = get_le(file.data() + 8, 8);
  u32 crc = u32(get_le(file.data() + 16, 4));
  MemorySource source;
  CheckedSink sink;
  Decompressor decompressor(source, sink);
  double best = 1e30;
  for (int run = 0; run < runs; run++) {
    source.reset(file.data() + header, file.size() - header);
    sink.memory.clear();
    sink.crc = 0xFFFFFFFF;
    auto start = std::chrono::steady_clock::now();
    decompressor.decode_file(zep::UNPACK_VERSION, false, i64(size));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (sink.memory.size() != size || sink.crc != crc) fail(std::string(path) + " decodes wrong");
    if (seconds < best) best = seconds;
  }
  const char* name = strrchr(path, '/');
  printf("%-28s %10llu %10zu %9.1f ms %8.1f MB/s\n", name ? name + 1 : path, (unsigned long long)size,
         file.size() - header, best * 1e3, double(size) / 1e6 / best);
}

}  // namespace

int main(int argc, char** argv) {
  build_crc_table();
  if (argc >= 2 && !strcmp(argv[1], "pack")) {
#ifdef ZEP_DECODE_BENCH_PACKS
    if (argc != 6) fail("usage: decode_bench pack LEVEL lz|ppmd|auto OUTPUT.stream FILE");
    return pack_stream(atoi(argv[2]), argv[3], argv[4], argv[5]);
#else
    fail("this build decodes only: pack with the native one");
#endif
  }
  int runs = 7;
  int first = 1;
  if (argc >= 3 && !strcmp(argv[1], "--runs")) {
    runs = atoi(argv[2]);
    first = 3;
  }
  if (first >= argc || runs < 1) fail("usage: decode_bench [--runs N] STREAM...");
  printf("%-28s %10s %10s %12s %13s  (%d-bit build, fastest of %d)\n", "stream", "unpacked", "packed", "time", "rate",
         int(sizeof(void*) * 8), runs);
  for (int i = first; i < argc; i++) run_stream(argv[i], runs);
  return 0;
}
