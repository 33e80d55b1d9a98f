#include "unpack/std_filters.h"

#include "crypt/crc32.h"
#include "unpack/filter_vm.h"

using namespace vm;

const StdFilterSignature std_filter_signatures[7] = {
    {53, 0xAD576887, STD_X86_CALL},  {57, 0x3CD7E57E, STD_X86_CALL_JUMP}, {120, 0x3769893F, STD_IA64},
    {29, 0x0E06077D, STD_DELTA},     {149, 0x1C2C5DC8, STD_RGB},          {216, 0xBC85E701, STD_AUDIO},
    {40, 0x46B9C560, STD_TEXT_CASE},
};

StdFilterType find_standard_filter(const u8* code, u32 length) {
  build_crc_table();
  u32 crc = ~crc32_update(0xFFFFFFFF, code, length);
  for (const StdFilterSignature& s : std_filter_signatures)
    if (s.crc == crc && s.code_length == length) return s.type;
  return STD_NONE;
}

namespace {

void set_global(u8* memory, u32 field, u32 value) { store32(memory + GLOBAL_ADDR + field, value); }

// E8 (and with jumps E9) operands hold absolute addresses; each becomes
// relative to its own file position again.
void x86_filter(u8* mem, u32 size, u32 file_pos, bool jumps) {
  if (size >= STD_IN_PLACE_LIMIT || size <= 4) return;
  for (u32 i = 0; i < size - 4;) {
    u8 b = mem[i++];
    if (b != 0xE8 && !(jumps && b == 0xE9)) continue;
    i32 offset = i32(i + file_pos);
    i32 a = i32(load32(mem + i));
    if (a < 0) {
      if (i32(u32(a) + u32(offset)) >= 0) store32(mem + i, u32(a) + 0x1000000);
    } else if (a < 0x1000000) {
      store32(mem + i, u32(a) - u32(offset));
    }
    i += 4;
  }
}

// Little-endian bit fields inside a 16-byte bundle.
u32 get_bits(const u8* bundle, u32 pos, u32 width) {
  return (load32(bundle + pos / 8) >> (pos & 7)) & ((1u << width) - 1);
}
void set_bits(u8* bundle, u32 pos, u32 width, u32 value) {
  u32 mask = ((1u << width) - 1) << (pos & 7);
  u32 word = load32(bundle + pos / 8);
  store32(bundle + pos / 8, (word & ~mask) | ((value << (pos & 7)) & mask));
}

void ia64_filter(u8* mem, u32 size, u32 file_pos) {
  static const u8 slot_masks[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};
  if (size >= STD_IN_PLACE_LIMIT) return;
  u32 bundle_number = file_pos >> 4;
  for (u32 i = 0; i + 21 < size; i += 16, bundle_number++) {
    i32 t = i32(mem[i] & 0x1F) - 16;
    if (t < 0) continue;
    u32 mask = slot_masks[t];
    for (u32 slot = 0; slot < 3; slot++) {
      if (!(mask & (1u << slot))) continue;
      u32 p = 41 * slot + 5;
      if (get_bits(mem + i, p + 37, 4) != 5) continue;
      u32 v = get_bits(mem + i, p + 13, 20);
      set_bits(mem + i, p + 13, 20, (v - bundle_number) & 0xFFFFF);
    }
  }
}

// Channel counts of 0 or less (taken as signed) do nothing; counts above the
// block size give the same bytes as the block size, and keep the index
// arithmetic from overflowing.
u32 usable_channels(u32 value, u32 size) {
  if (i32(value) <= 0) return 0;
  return value > size ? size : value;
}

void delta_filter(u8* mem, u32 size, u32 channel_value) {
  set_global(mem, G_OUTPUT_ADDR, size);
  if (size >= STD_OUTPUT_AREA_LIMIT) return;
  u32 channels = usable_channels(channel_value, size);
  u32 src = 0;
  for (u32 c = 0; c < channels; c++) {
    u8 prev = 0;
    for (u32 d = size + c; d < 2 * size; d += channels) mem[d] = prev = u8(prev - mem[src++]);
  }
}

// Paeth-style prediction from the pixel to the left and the row above, then
// green added back to red and blue. A width value below 3 or a negative red
// position would reach outside the output area: such a block is skipped,
// its output reported as for an oversized one.
void rgb_filter(u8* mem, u32 size, u32 width_value, u32 red_position) {
  set_global(mem, G_OUTPUT_ADDR, size);
  if (size >= STD_OUTPUT_AREA_LIMIT || i32(width_value) < 3 || i32(red_position) < 0) return;
  u32 width = width_value - 3;
  u8* out = mem + size;
  u32 src = 0;
  for (u32 c = 0; c < 3; c++) {
    u32 prev = 0;
    for (u32 i = c; i < size; i += 3) {
      i32 up = i32(i - width);
      u32 predicted = up >= 3 ? rgb_predict(prev, out[up], out[up - 3]) : prev;
      prev = (predicted - mem[src++]) & 0xFF;
      out[i] = u8(prev);
    }
  }
  for (i64 i = red_position; i < i64(size) - 2; i += 3) {
    u8 green = out[i + 1];
    out[i] = u8(out[i] + green);
    out[i + 2] = u8(out[i + 2] + green);
  }
}

void audio_filter(u8* mem, u32 size, u32 channel_value) {
  set_global(mem, G_OUTPUT_ADDR, size);
  if (size >= STD_OUTPUT_AREA_LIMIT) return;
  u32 channels = usable_channels(channel_value, size);
  u8* out = mem + size;
  u32 src = 0;
  for (u32 c = 0; c < channels; c++) {
    AudioPredictor predictor;
    for (u32 i = c; i < size; i += channels) {
      u32 cur = mem[src++];
      u32 byte = (predictor.predict() - cur) & 0xFF;
      out[i] = u8(byte);
      predictor.update(cur, byte);
    }
  }
}

// 2 escapes the next byte: 2 itself, or any other byte minus 32.
void text_case_filter(u8* mem, u32 size) {
  if (size >= STD_OUTPUT_AREA_LIMIT) return;
  u32 src = 0, dst = size;
  while (src < size) {
    u8 b = mem[src++];
    if (b == 2) {
      b = mem[src++];
      if (b != 2) b = u8(b - 32);
    }
    mem[dst++] = b;
  }
  set_global(mem, G_BLOCK_SIZE, dst - size);
  set_global(mem, G_OUTPUT_ADDR, size);
}

}  // namespace

void AudioPredictor::update(u32 source, u32 byte) {
  prev_delta_ = int8_t(byte - prev_byte_);
  prev_byte_ = byte;
  i32 d = int8_t(source) * 8;
  const i32 terms[7] = {d, d - d1_, d + d1_, d - d2_, d + d2_, d - d3_, d + d3_};
  for (int j = 0; j < 7; j++) dif_[j] += terms[j] < 0 ? u32(-terms[j]) : u32(terms[j]);
  // After the 1st, 33rd, 65th ... byte: the weight whose change would have
  // given the smallest sum moves one step (index 0: none does).
  if ((count_ & 0x1F) == 0) {
    u32 best = 0;
    for (u32 j = 1; j < 7; j++)
      if (dif_[j] < dif_[best]) best = j;
    for (u32& v : dif_) v = 0;
    i32* weights[3] = {&k1_, &k2_, &k3_};
    if (best > 0) {
      i32& k = *weights[(best - 1) / 2];
      if (best % 2 == 1 && k >= -16) k--;
      if (best % 2 == 0 && k < 16) k++;
    }
  }
  count_++;
}

void run_standard_filter(u32 type, u8* memory, const u32* reg) {
  u32 size = reg[4], file_pos = reg[6];
  switch (type) {
    case STD_X86_CALL:
    case STD_X86_CALL_JUMP:
      x86_filter(memory, size, file_pos, type == STD_X86_CALL_JUMP);
      break;
    case STD_IA64:
      ia64_filter(memory, size, file_pos);
      break;
    case STD_DELTA:
      delta_filter(memory, size, reg[0]);
      break;
    case STD_RGB:
      rgb_filter(memory, size, reg[0], reg[1]);
      break;
    case STD_AUDIO:
      audio_filter(memory, size, reg[0]);
      break;
    case STD_TEXT_CASE:
      text_case_filter(memory, size);
      break;
    default:
      break;
  }
}
