// LZ decode speed and compression ratio beside peer libraries, in memory,
// lzbench-style: every engine compresses each corpus file once and decodes
// its own packed form many times; the median decode time counts.
//
// Our rows come without and with filters ("+f": zep's default, which picks
// x86, image, sound, table and text filters by content); the decode speed of
// a filtered row includes the filter pass.
//
// Our decoder reads the packed data from memory and, as an extraction does,
// keeps the CRC-32 of the output on its way to a memory sink. The peers
// decode with their formats' usual integrity checks: Adler-32 in the zlib
// format (zlib, libdeflate), the XXH64 frame checksum (zstd) and CRC-64 (xz).
//
// PPMd rows stand beside bzip2 -9 (the peer of a block-sorting text
// compressor, decoded through its library) and xz -6.
//
// Usage: lz_bench [--seconds S] [--only NAME-PREFIX]... file...
//        (files from bench/make_corpus.sh)
#include <bzlib.h>
#include <libdeflate.h>
#include <lzma.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "archive/format.h"
#include "checked_sink.h"
#include "crypt/crc32.h"
#include "pack/lz_encoder.h"
#include "pack/ppm_encoder.h"
#include "pack/stream_encoder.h"
#include "unpack/decompressor.h"
#include "unpack/memory_streams.h"

namespace {

using Bytes = std::vector<u8>;

[[noreturn]] void fail(const char* what) {
  fprintf(stderr, "lz_bench: %s\n", what);
  exit(1);
}

class Engine {
 public:
  virtual ~Engine() = default;
  virtual std::string name() const = 0;
  virtual Bytes compress(const Bytes& data) = 0;
  // Decodes packed into out, which has exactly the original size, or into
  // a buffer of its own; returns where the output is.
  virtual const u8* decompress(const Bytes& packed, u8* out, size_t size) = 0;
  // Checks beyond the output itself, after the last decode.
  virtual bool checks_pass(const Bytes&) const { return true; }
  virtual bool is_ours() const { return false; }
};

class OurLz : public Engine {
 public:
  OurLz(int level, bool filters) : level_(level), filters_(filters) {}
  std::string name() const override { return "zep lz -" + std::to_string(level_) + (filters_ ? " +f" : ""); }
  Bytes compress(const Bytes& data) override {
    return pack::LzEncoder(level_, filters_).encode_file(data.data(), data.size(), false);
  }
  // The sink keeps its buffer from one run to the next: only the first run
  // grows it.
  const u8* decompress(const Bytes& packed, u8*, size_t size) override {
    source_.reset(packed.data(), packed.size());
    sink_.memory.clear();
    sink_.crc = 0xFFFFFFFF;
    decompressor_.decode_file(zep::UNPACK_VERSION, false, i64(size));
    return sink_.memory.data();
  }
  bool checks_pass(const Bytes& data) const override {
    return sink_.memory.size() == data.size() && sink_.crc == crc32_update(0xFFFFFFFF, data.data(), data.size());
  }
  bool is_ours() const override { return true; }

 private:
  int level_;
  bool filters_;
  MemorySource source_;
  CheckedSink sink_;
  Decompressor decompressor_{source_, sink_};  // one window for all runs, as in an extraction
};

// One PPMd block per file, with escape-coded matches as zep sends them.
class OurPpm : public OurLz {
 public:
  OurPpm(uint32_t order, uint32_t mb) : OurLz(0, false), settings_(pack::default_ppm_settings(pack::LZ_LEVEL_BEST)) {
    settings_.order = order;
    settings_.memory_mb = mb;
  }
  std::string name() const override {
    return "zep ppmd o" + std::to_string(settings_.order) + " " + std::to_string(settings_.memory_mb) + "M";
  }
  Bytes compress(const Bytes& data) override {
    pack::PpmEncoder encoder(settings_);
    Bytes out;
    encoder.begin_block(out, true, pack::rarest_byte(data.data(), data.size()));
    encoder.encode(data.data(), data.size());
    encoder.end_block(true);
    return out;
  }

 private:
  pack::PpmSettings settings_;
};

class Bzip2 : public Engine {
 public:
  std::string name() const override { return "bzip2 -9"; }
  Bytes compress(const Bytes& data) override {
    unsigned size = unsigned(data.size() + data.size() / 100 + 600);
    Bytes packed(size);
    if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(packed.data()), &size,
                                 const_cast<char*>(reinterpret_cast<const char*>(data.data())), unsigned(data.size()),
                                 9, 0, 0) != BZ_OK)
      fail("bzip2 compress");
    packed.resize(size);
    return packed;
  }
  const u8* decompress(const Bytes& packed, u8* out, size_t size) override {
    unsigned out_size = unsigned(size);
    if (BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out), &out_size,
                                   const_cast<char*>(reinterpret_cast<const char*>(packed.data())),
                                   unsigned(packed.size()), 0, 0) != BZ_OK ||
        out_size != size)
      fail("bzip2 decompress");
    return out;
  }
};

class Zlib : public Engine {
 public:
  explicit Zlib(int level) : level_(level) {}
  std::string name() const override { return "zlib -" + std::to_string(level_); }
  Bytes compress(const Bytes& data) override {
    uLongf size = compressBound(uLong(data.size()));
    Bytes packed(size);
    if (compress2(packed.data(), &size, data.data(), uLong(data.size()), level_) != Z_OK) fail("zlib compress");
    packed.resize(size);
    return packed;
  }
  const u8* decompress(const Bytes& packed, u8* out, size_t size) override {
    uLongf out_size = uLongf(size);
    if (uncompress(out, &out_size, packed.data(), uLong(packed.size())) != Z_OK || out_size != size)
      fail("zlib decompress");
    return out;
  }

 private:
  int level_;
};

class Libdeflate : public Engine {
 public:
  explicit Libdeflate(int level) : level_(level), decompressor_(libdeflate_alloc_decompressor()) {}
  ~Libdeflate() override { libdeflate_free_decompressor(decompressor_); }
  std::string name() const override { return "libdeflate -" + std::to_string(level_); }
  Bytes compress(const Bytes& data) override {
    libdeflate_compressor* c = libdeflate_alloc_compressor(level_);
    Bytes packed(libdeflate_zlib_compress_bound(c, data.size()));
    packed.resize(libdeflate_zlib_compress(c, data.data(), data.size(), packed.data(), packed.size()));
    libdeflate_free_compressor(c);
    if (packed.empty()) fail("libdeflate compress");
    return packed;
  }
  const u8* decompress(const Bytes& packed, u8* out, size_t size) override {
    if (libdeflate_zlib_decompress(decompressor_, packed.data(), packed.size(), out, size, nullptr) !=
        LIBDEFLATE_SUCCESS)
      fail("libdeflate decompress");
    return out;
  }

 private:
  int level_;
  libdeflate_decompressor* decompressor_;
};

class Zstd : public Engine {
 public:
  explicit Zstd(int level) : level_(level), dctx_(ZSTD_createDCtx()) {}
  ~Zstd() override { ZSTD_freeDCtx(dctx_); }
  std::string name() const override { return "zstd -" + std::to_string(level_); }
  Bytes compress(const Bytes& data) override {
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, level_);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
    Bytes packed(ZSTD_compressBound(data.size()));
    size_t size = ZSTD_compress2(cctx, packed.data(), packed.size(), data.data(), data.size());
    ZSTD_freeCCtx(cctx);
    if (ZSTD_isError(size)) fail("zstd compress");
    packed.resize(size);
    return packed;
  }
  const u8* decompress(const Bytes& packed, u8* out, size_t size) override {
    if (ZSTD_decompressDCtx(dctx_, out, size, packed.data(), packed.size()) != size) fail("zstd decompress");
    return out;
  }

 private:
  int level_;
  ZSTD_DCtx* dctx_;
};

class Xz : public Engine {
 public:
  explicit Xz(int level) : level_(level) {}
  std::string name() const override { return "xz -" + std::to_string(level_); }
  Bytes compress(const Bytes& data) override {
    Bytes packed(lzma_stream_buffer_bound(data.size()));
    size_t size = 0;
    if (lzma_easy_buffer_encode(u32(level_), LZMA_CHECK_CRC64, nullptr, data.data(), data.size(), packed.data(), &size,
                                packed.size()) != LZMA_OK)
      fail("xz compress");
    packed.resize(size);
    return packed;
  }
  const u8* decompress(const Bytes& packed, u8* out, size_t size) override {
    uint64_t memlimit = UINT64_MAX;
    size_t in_pos = 0, out_pos = 0;
    if (lzma_stream_buffer_decode(&memlimit, 0, nullptr, packed.data(), &in_pos, packed.size(), out, &out_pos, size) !=
            LZMA_OK ||
        out_pos != size)
      fail("xz decompress");
    return out;
  }

 private:
  int level_;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Result {
  std::string name;
  size_t packed_size;
  double encode_mbps, decode_mbps;
  int runs;
  bool ours;
  bool round_trip_ok;
};

// One warm-up decode, then runs until min_seconds have passed (at least 5,
// at most 31); the median time counts. The output is checked afterwards;
// a wrong one is reported in the table, not hidden.
Result measure(Engine& engine, const Bytes& data, double min_seconds) {
  auto start = std::chrono::steady_clock::now();
  Bytes packed = engine.compress(data);
  double encode_time = seconds_since(start);

  Bytes out(data.size());
  engine.decompress(packed, out.data(), out.size());
  std::vector<double> times;
  const u8* result = nullptr;
  auto first = std::chrono::steady_clock::now();
  while (times.size() < 5 || (seconds_since(first) < min_seconds && times.size() < 31)) {
    auto run = std::chrono::steady_clock::now();
    result = engine.decompress(packed, out.data(), out.size());
    times.push_back(seconds_since(run));
  }
  bool round_trip_ok = engine.checks_pass(data) && (data.empty() || memcmp(result, data.data(), data.size()) == 0);

  std::sort(times.begin(), times.end());
  double mb = double(data.size()) / 1e6;
  return {engine.name(),     packed.size(),    mb / encode_time, mb / times[times.size() / 2],
          int(times.size()), engine.is_ours(), round_trip_ok};
}

Bytes read_all(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail((std::string("cannot read ") + path).c_str());
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  double min_seconds = 2;
  std::vector<const char*> files;
  std::vector<std::string> only;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
      min_seconds = atof(argv[++i]);
    else if (strcmp(argv[i], "--only") == 0 && i + 1 < argc)
      only.push_back(argv[++i]);
    else
      files.push_back(argv[i]);
  }
  auto chosen = [&](const std::string& name) {
    if (only.empty()) return true;
    for (const std::string& prefix : only)
      if (name.rfind(prefix, 0) == 0) return true;
    return false;
  };
  if (files.empty()) fail("usage: lz_bench [--seconds S] file...   (see bench/make_corpus.sh)");

  for (const char* path : files) {
    Bytes data = read_all(path);
    std::vector<std::unique_ptr<Engine>> engines;
    for (int level = pack::LZ_LEVEL_FASTEST; level <= pack::LZ_LEVEL_BEST; level++)
      engines.push_back(std::make_unique<OurLz>(level, false));
    for (int level : {pack::LZ_LEVEL_FASTEST, pack::LZ_LEVEL_NORMAL, pack::LZ_LEVEL_BEST})
      engines.push_back(std::make_unique<OurLz>(level, true));
    engines.push_back(std::make_unique<Zlib>(6));
    engines.push_back(std::make_unique<Zlib>(9));
    engines.push_back(std::make_unique<Libdeflate>(6));
    engines.push_back(std::make_unique<Zstd>(3));
    engines.push_back(std::make_unique<Zstd>(19));
    engines.push_back(std::make_unique<Xz>(6));
    for (uint32_t order : {4u, 8u, 16u}) engines.push_back(std::make_unique<OurPpm>(order, 128u));
    engines.push_back(std::make_unique<OurPpm>(8u, 64u));  // zep's normal level
    engines.push_back(std::make_unique<Bzip2>());

    std::vector<Result> results;
    for (auto& engine : engines) {
      if (!chosen(engine->name())) continue;
      fprintf(stderr, "%s: %s...\n", path, engine->name().c_str());
      results.push_back(measure(*engine, data, min_seconds));
    }
    auto speed_of = [&](const char* name) {
      for (const Result& r : results)
        if (r.name == name) return r.decode_mbps;
      return 0.0;
    };
    double zlib_speed = speed_of("zlib -6"), libdeflate_speed = speed_of("libdeflate -6");
    double bzip2_speed = speed_of("bzip2 -9");

    printf("\n%s: %zu bytes (decode: median of 5-31 runs)\n", path, data.size());
    printf("%-20s %11s %7s %12s %12s %10s %14s %10s\n", "engine", "packed", "ratio", "encode MB/s", "decode MB/s",
           "vs zlib-6", "vs libdeflate", "vs bzip2");
    for (const Result& r : results) {
      printf("%-20s %11zu %6.2f%% %12.1f %12.1f", r.name.c_str(), r.packed_size,
             100.0 * double(r.packed_size) / double(data.size()), r.encode_mbps, r.decode_mbps);
      if (r.ours)
        printf(" %9.2fx %13.2fx %9.2fx", r.decode_mbps / zlib_speed, r.decode_mbps / libdeflate_speed,
               r.decode_mbps / bzip2_speed);
      if (!r.round_trip_ok) printf("  WRONG OUTPUT");
      printf("\n");
    }
    fflush(stdout);
  }
  return 0;
}
