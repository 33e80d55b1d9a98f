#include "pack/filter_detector.h"

#include <cmath>
#include <cstring>

namespace pack {

namespace {

uint32_t le16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Below the limits of the filters that write after the block, and of the
// in-place ones.
constexpr uint32_t OUTPUT_AREA_BLOCK = STD_OUTPUT_AREA_LIMIT - 1;
constexpr uint32_t IN_PLACE_BLOCK = STD_IN_PLACE_LIMIT - 1;

// PE: the sections that hold code, for the x86 call/jump filter.
void pe_regions(const uint8_t* h, size_t size, std::vector<FilterRegion>& out) {
  if (size < 0x40 || h[0] != 'M' || h[1] != 'Z') return;
  uint32_t pe = le32(h + 0x3C);
  if (pe > size - 24 || memcmp(h + pe, "PE\0\0", 4) != 0) return;
  uint32_t machine = le16(h + pe + 4), sections = le16(h + pe + 6), optional = le16(h + pe + 20);
  if (machine != 0x14C && machine != 0x8664) return;
  uint64_t table = uint64_t(pe) + 24 + optional;
  for (uint32_t s = 0; s < sections && table + 40 * (s + 1) <= size; ++s) {
    const uint8_t* sec = h + table + 40 * s;
    uint32_t raw_size = le32(sec + 16), raw_at = le32(sec + 20), flags = le32(sec + 36);
    if ((flags & 0x20) || (flags & 0x20000000))  // code, or executable
      if (raw_size) out.push_back({raw_at, uint64_t(raw_at) + raw_size, IN_PLACE_BLOCK, {STD_X86_CALL_JUMP, 0, 0}});
  }
}

// Image rows of stride bytes, width pixels each: blocks of whole rows, red
// first at 0 when the pixels are stored blue first (BMP), at 2 for red first
// (PPM). The filter looks a row up by 3 * width bytes, a whole number of
// pixels: it decodes channel by channel, so a distance of another channel
// would read bytes not yet decoded. Padded rows only predict less well.
void image_region(uint64_t at, uint64_t stride, uint64_t width, uint64_t rows, uint32_t red,
                  std::vector<FilterRegion>& out) {
  if (width == 0 || stride * 2 > OUTPUT_AREA_BLOCK || rows < 2) return;
  uint32_t block = uint32_t(OUTPUT_AREA_BLOCK / stride * stride);
  out.push_back({at, at + stride * rows, block, {STD_RGB, uint32_t(width * 3) + 3, red}});
}

void bmp_regions(const uint8_t* h, size_t size, std::vector<FilterRegion>& out) {
  if (size < 54 || h[0] != 'B' || h[1] != 'M' || le32(h + 14) < 40) return;
  int32_t width = int32_t(le32(h + 18)), height = int32_t(le32(h + 22));
  if (le16(h + 28) != 24 || le32(h + 30) != 0 || width <= 0 || height == 0) return;
  uint64_t stride = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
  image_region(le32(h + 10), stride, uint64_t(width), height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height), 0,
               out);
}

// "P6", width, height and 255, separated by white space, then the pixels.
void ppm_regions(const uint8_t* h, size_t size, std::vector<FilterRegion>& out) {
  if (size < 16 || h[0] != 'P' || h[1] != '6') return;
  size_t at = 2;
  uint64_t values[3];
  for (uint64_t& v : values) {
    while (at < size && (h[at] == ' ' || h[at] == '\n' || h[at] == '\r' || h[at] == '\t')) ++at;
    if (at >= size || h[at] < '0' || h[at] > '9') return;
    for (v = 0; at < size && h[at] >= '0' && h[at] <= '9' && v < 1000000; ++at) v = v * 10 + (h[at] - '0');
  }
  if (values[2] != 255 || at >= size) return;
  image_region(at + 1, values[0] * 3, values[0], values[1], 2, out);
}

// RIFF WAVE with PCM samples: the audio filter with one channel per byte of a frame.
void wav_regions(const uint8_t* h, size_t size, std::vector<FilterRegion>& out) {
  if (size < 44 || memcmp(h, "RIFF", 4) != 0 || memcmp(h + 8, "WAVE", 4) != 0) return;
  uint32_t frame = 0;
  for (size_t at = 12; at + 8 <= size;) {
    uint32_t length = le32(h + at + 4);
    if (memcmp(h + at, "fmt ", 4) == 0 && at + 24 <= size) {
      uint32_t format = le16(h + at + 8);
      if (format == 1 || format == 0xFFFE) frame = le16(h + at + 20);
    } else if (memcmp(h + at, "data", 4) == 0) {
      if (frame == 0 || frame > 32) return;
      uint32_t block = OUTPUT_AREA_BLOCK / frame * frame;
      out.push_back({at + 8, at + 8 + uint64_t(length), block, {STD_AUDIO, frame, 0}});
      return;
    }
    at += 8 + uint64_t(length) + (length & 1);
  }
}

double entropy(const uint32_t (&counts)[256], uint32_t total) {
  double bits = 0;
  for (uint32_t c : counts)
    if (c) bits -= c * std::log2(double(c) / total);
  return bits;
}

// Calls whose operand looks like a near target: the top byte 0x00 or 0xFF.
bool looks_like_x86(const uint8_t* d, uint32_t size) {
  uint32_t calls = 0;
  for (uint32_t i = 0; i + 5 <= size; ++i)
    if (d[i] == 0xE8 && (d[i + 4] == 0 || d[i + 4] == 0xFF)) ++calls;
  return calls * 200 > size;  // one in every 200 bytes or more
}

// The channel count whose deltas have the least entropy, when that is well
// below the bytes' own.
uint32_t delta_channels(const uint8_t* d, uint32_t size) {
  uint32_t counts[256] = {};
  for (uint32_t i = 0; i < size; ++i) ++counts[d[i]];
  double plain = entropy(counts, size), best = plain * 0.75;
  uint32_t best_channels = 0;
  for (uint32_t channels : {1u, 2u, 3u, 4u, 6u, 8u, 12u, 16u, 24u, 32u}) {
    if (channels * 4 > size) break;
    uint32_t delta[256] = {};
    for (uint32_t i = channels; i < size; ++i) ++delta[uint8_t(d[i] - d[i - channels])];
    double bits = entropy(delta, size - channels);
    if (bits < best) {
      best = bits;
      best_channels = channels;
    }
  }
  return best_channels;
}

// Mostly text, with enough capitals that folding them may help matches.
bool text_with_capitals(const uint8_t* d, uint32_t size) {
  uint32_t text = 0, capitals = 0, twos = 0;
  for (uint32_t i = 0; i < size; ++i) {
    text += (d[i] >= 0x20 && d[i] < 0x7F) || d[i] == '\n' || d[i] == '\r' || d[i] == '\t';
    capitals += d[i] >= 'A' && d[i] <= 'Z';
    twos += d[i] == 2;
  }
  return text * 100 >= size * 98 && capitals * 10 >= size && twos == 0;
}

}  // namespace

std::vector<FilterRegion> regions_from_header(const uint8_t* head, size_t size) {
  std::vector<FilterRegion> out;
  pe_regions(head, size, out);
  bmp_regions(head, size, out);
  ppm_regions(head, size, out);
  wav_regions(head, size, out);
  return out;
}

size_t find_pe_header(const uint8_t* data, size_t size) {
  for (size_t at = 1; at + 1 < size; ++at) {
    const void* m = memchr(data + at, 'M', size - at - 1);
    if (!m) break;
    at = size_t(static_cast<const uint8_t*>(m) - data);
    if (data[at + 1] != 'Z') continue;
    std::vector<FilterRegion> found;
    pe_regions(data + at, size - at, found);
    if (!found.empty()) return at;
  }
  return size;
}

FilterParams guess_chunk_filter(const uint8_t* data, uint32_t size) {
  if (size < 256) return {};
  if (looks_like_x86(data, size)) return {STD_X86_CALL, 0, 0};
  if (uint32_t channels = delta_channels(data, size)) return {STD_DELTA, channels, 0};
  // Case folding rarely pays, and judging it costs two trial packings: only
  // large text is tried.
  if (size >= 32768 && text_with_capitals(data, size)) return {STD_TEXT_CASE, 0, 0};
  return {};
}

}  // namespace pack
