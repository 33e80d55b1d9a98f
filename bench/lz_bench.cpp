// LZ decode speed and compression ratio beside peer libraries, in memory,
// lzbench-style: every engine compresses each corpus file once and decodes
// its own packed form many times; the median decode time counts.
//
// Our decoder runs as in an extraction: through a DataPipeline that reads the
// packed data from a file in /dev/shm and keeps the CRC-32 of the output.
// The peers decode with their formats' usual integrity checks: Adler-32 in
// the zlib format (zlib, libdeflate), the XXH64 frame checksum (zstd) and
// CRC-64 (xz).
//
// Usage: lz_bench [--seconds S] file...   (files from bench/make_corpus.sh)
#include <libdeflate.h>
#include <lzma.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "crypt/crc32.h"
#include "extract/data_pipeline.h"
#include "pack/lz_encoder.h"
#include "unpack/decompressor.h"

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
  // Untimed set-up of a packed form before its decodes.
  virtual void prepare(const Bytes&) {}
  // Decodes packed into out, which has exactly the original size.
  virtual void decompress(const Bytes& packed, u8* out, size_t size) = 0;
  // Checks beyond the output itself, after the last decode.
  virtual bool checks_pass(const Bytes&) const { return true; }
  virtual bool is_ours() const { return false; }
};

class OurLz : public Engine {
 public:
  explicit OurLz(int level) : level_(level), path_("/dev/shm/zep-lz-bench-" + std::to_string(getpid())) {}
  ~OurLz() override { unlink(path_.c_str()); }
  std::string name() const override { return "zep lz -" + std::to_string(level_); }
  Bytes compress(const Bytes& data) override {
    return pack::LzEncoder(level_).encode_file(data.data(), data.size(), false);
  }
  void prepare(const Bytes& packed) override {
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(packed.data()), packed.size());
  }
  void decompress(const Bytes& packed, u8* out, size_t size) override {
    ArchiveReader source;
    if (!source.open(path_.c_str(), nullptr)) fail("cannot open the packed file");
    pipeline_.reset();
    pipeline_.source = &source;
    pipeline_.packed_left = i64(packed.size());
    pipeline_.set_unpack_to_memory(out, u32(size));
    decompressor_.dest_size = i64(size);
    decompressor_.decode_file(29, false);
  }
  bool checks_pass(const Bytes& data) const override {
    return pipeline_.unpacked_crc == crc32_update(0xFFFFFFFF, data.data(), data.size());
  }
  bool is_ours() const override { return true; }

 private:
  int level_;
  std::string path_;
  DataPipeline pipeline_;
  Decompressor decompressor_{pipeline_};  // one window for all runs, as in an extraction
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
  void decompress(const Bytes& packed, u8* out, size_t size) override {
    uLongf out_size = uLongf(size);
    if (uncompress(out, &out_size, packed.data(), uLong(packed.size())) != Z_OK || out_size != size)
      fail("zlib decompress");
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
  void decompress(const Bytes& packed, u8* out, size_t size) override {
    if (libdeflate_zlib_decompress(decompressor_, packed.data(), packed.size(), out, size, nullptr) !=
        LIBDEFLATE_SUCCESS)
      fail("libdeflate decompress");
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
  void decompress(const Bytes& packed, u8* out, size_t size) override {
    if (ZSTD_decompressDCtx(dctx_, out, size, packed.data(), packed.size()) != size) fail("zstd decompress");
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
  void decompress(const Bytes& packed, u8* out, size_t size) override {
    uint64_t memlimit = UINT64_MAX;
    size_t in_pos = 0, out_pos = 0;
    if (lzma_stream_buffer_decode(&memlimit, 0, nullptr, packed.data(), &in_pos, packed.size(), out, &out_pos, size) !=
            LZMA_OK ||
        out_pos != size)
      fail("xz decompress");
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
  engine.prepare(packed);

  Bytes out(data.size());
  engine.decompress(packed, out.data(), out.size());
  std::vector<double> times;
  auto first = std::chrono::steady_clock::now();
  while (times.size() < 5 || (seconds_since(first) < min_seconds && times.size() < 31)) {
    auto run = std::chrono::steady_clock::now();
    engine.decompress(packed, out.data(), out.size());
    times.push_back(seconds_since(run));
  }
  bool round_trip_ok = out == data && engine.checks_pass(data);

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
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
      min_seconds = atof(argv[++i]);
    else
      files.push_back(argv[i]);
  }
  if (files.empty()) fail("usage: lz_bench [--seconds S] file...   (see bench/make_corpus.sh)");

  for (const char* path : files) {
    Bytes data = read_all(path);
    std::vector<std::unique_ptr<Engine>> engines;
    for (int level = pack::LZ_LEVEL_FASTEST; level <= pack::LZ_LEVEL_BEST; level++)
      engines.push_back(std::make_unique<OurLz>(level));
    engines.push_back(std::make_unique<Zlib>(6));
    engines.push_back(std::make_unique<Zlib>(9));
    engines.push_back(std::make_unique<Libdeflate>(6));
    engines.push_back(std::make_unique<Zstd>(3));
    engines.push_back(std::make_unique<Zstd>(19));
    engines.push_back(std::make_unique<Xz>(6));

    std::vector<Result> results;
    for (auto& engine : engines) {
      fprintf(stderr, "%s: %s...\n", path, engine->name().c_str());
      results.push_back(measure(*engine, data, min_seconds));
    }
    auto speed_of = [&](const char* name) {
      for (const Result& r : results)
        if (r.name == name) return r.decode_mbps;
      return 0.0;
    };
    double zlib_speed = speed_of("zlib -6"), libdeflate_speed = speed_of("libdeflate -6");

    printf("\n%s: %zu bytes (decode: median of 5-31 runs)\n", path, data.size());
    printf("%-15s %11s %7s %12s %12s %10s %14s\n", "engine", "packed", "ratio", "encode MB/s", "decode MB/s",
           "vs zlib-6", "vs libdeflate");
    for (const Result& r : results) {
      printf("%-15s %11zu %6.2f%% %12.1f %12.1f", r.name.c_str(), r.packed_size,
             100.0 * double(r.packed_size) / double(data.size()), r.encode_mbps, r.decode_mbps);
      if (r.ours) printf(" %9.2fx %13.2fx", r.decode_mbps / zlib_speed, r.decode_mbps / libdeflate_speed);
      if (!r.round_trip_ok) printf("  WRONG OUTPUT");
      printf("\n");
    }
    fflush(stdout);
  }
  return 0;
}
