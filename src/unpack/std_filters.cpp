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

inline u32 absolute(i32 v) { return v < 0 ? u32(-v) : u32(v); }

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
      u32 predicted = prev;
      i32 up = i32(i - width);
      if (up >= 3) {
        i32 above = out[up], above_left = out[up - 3];
        i32 p = i32(prev) + above - above_left;
        u32 pa = absolute(p - i32(prev)), pb = absolute(p - above), pc = absolute(p - above_left);
        predicted = pa <= pb && pa <= pc ? prev : pb <= pc ? u32(above) : u32(above_left);
      }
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
    u32 prev_byte = 0, count = 0, dif[7] = {};
    i32 prev_delta = 0, d1 = 0, d2 = 0, d3 = 0, k1 = 0, k2 = 0, k3 = 0;
    for (u32 i = c; i < size; i += channels) {
      d3 = d2;
      d2 = prev_delta - d1;
      d1 = prev_delta;
      u32 predicted = ((8 * prev_byte + u32(k1 * d1 + k2 * d2 + k3 * d3)) >> 3) & 0xFF;
      u32 cur = mem[src++];
      u32 out_byte = (predicted - cur) & 0xFF;
      out[i] = u8(out_byte);
      prev_delta = int8_t(out_byte - prev_byte);
      prev_byte = out_byte;
      i32 d = int8_t(cur) * 8;
      dif[0] += absolute(d);
      dif[1] += absolute(d - d1);
      dif[2] += absolute(d + d1);
      dif[3] += absolute(d - d2);
      dif[4] += absolute(d + d2);
      dif[5] += absolute(d - d3);
      dif[6] += absolute(d + d3);
      if ((count & 0x1F) == 0) {
        u32 best = 0;
        for (u32 j = 1; j < 7; j++)
          if (dif[j] < dif[best]) best = j;
        for (u32& v : dif) v = 0;
        switch (best) {
          case 1:
            k1 -= k1 >= -16;
            break;
          case 2:
            k1 += k1 < 16;
            break;
          case 3:
            k2 -= k2 >= -16;
            break;
          case 4:
            k2 += k2 < 16;
            break;
          case 5:
            k3 -= k3 >= -16;
            break;
          case 6:
            k3 += k3 < 16;
            break;
          default:
            break;
        }
      }
      count++;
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
