/*
 * Produces a block's encoded form for each standard filter, as the inverse of the decoder's
 * filter. encode_filter_block transforms a copy of the data by type and refuses empty results or
 * results at the type's size limit. It then runs the decoder's own filter through decodes_back and
 * gives an empty vector unless that reproduces the input exactly. The x86 and IA-64 filters
 * rewrite a copy in place, while the others build a new buffer.
 */
#include "pack/filter_transforms.h"

#include <cstring>

#include "unpack/filter_vm.h"

namespace pack {

namespace {

using vm::load32;
using vm::store32;

// The decoder's rule for one x86 operand a at offset.
int32_t x86_decode(int32_t a, int32_t offset) {
  // A negative operand becomes a + 0x1000000 when a + offset is not negative, a non-negative one
  // below 0x1000000 has offset subtracted, and any other is kept.
  if (a < 0) return int32_t(uint32_t(a) + uint32_t(offset)) >= 0 ? int32_t(uint32_t(a) + 0x1000000) : a;
  return a < 0x1000000 ? int32_t(uint32_t(a) - uint32_t(offset)) : a;
}

// Relative call targets become absolute ones, which repeat across a program.
bool x86_encode(uint8_t* b, uint32_t size, uint32_t file_pos, bool jumps) {
  if (size <= 4) return true;
  for (uint32_t i = 0; i < size - 4;) {
    uint8_t op = b[i++];
    if (op != 0xE8 && !(jumps && op == 0xE9)) continue;
    int32_t offset = int32_t(i + file_pos);
    int32_t r = int32_t(load32(b + i));
    // Tries the absolute target first, then the shifted form, then r unchanged, keeping the first
    // that decodes to r. For example, offset 0x100 and r = 0x20 give 0x120, which decodes to 0x120
    // − 0x100 = 0x20.
    const int32_t candidates[3] = {int32_t(uint32_t(r) + uint32_t(offset)), int32_t(uint32_t(r) - 0x1000000), r};
    bool found = false;
    for (int32_t a : candidates) {
      if (x86_decode(a, offset) == r) {
        store32(b + i, uint32_t(a));
        found = true;
        break;
      }
    }
    if (!found) return false;
    // Skips the 4 operand bytes, so they are not read as opcodes.
    i += 4;
  }
  return true;
}

void ia64_encode(uint8_t* b, uint32_t size, uint32_t file_pos) {
  static const uint8_t slot_masks[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};
  uint32_t bundle = file_pos >> 4;
  for (uint32_t i = 0; i + 21 < size; i += 16, ++bundle) {
    // The low 5 bits of the first byte, minus 16, index a mask of which of the three 41-bit slots
    // to rewrite; values below 16 rewrite none.
    int t = (b[i] & 0x1F) - 16;
    if (t < 0) continue;
    for (uint32_t slot = 0; slot < 3; ++slot) {
      if (!(slot_masks[t] & (1u << slot))) continue;
      uint32_t p = 41 * slot + 5;
      if (((load32(b + i + (p + 37) / 8) >> ((p + 37) & 7)) & 0xF) != 5) continue;
      uint32_t at = i + (p + 13) / 8, shift = (p + 13) & 7;
      uint32_t word = load32(b + at);
      // Adds the absolute bundle number to the 20-bit field at bit p + 13, wrapping within 20
      // bits, and leaves the word's other bits unchanged.
      uint32_t v = ((word >> shift) & 0xFFFFF) + bundle;
      uint32_t mask = 0xFFFFFu << shift;
      store32(b + at, (word & ~mask) | ((v << shift) & mask));
    }
  }
}

// Channel by channel, each byte as the difference from the one before it.
std::vector<uint8_t> delta_encode(const uint8_t* data, uint32_t size, uint32_t channels) {
  std::vector<uint8_t> out;
  for (uint32_t c = 0; c < channels; ++c) {
    uint8_t prev = 0;
    for (uint32_t i = c; i < size; i += channels) {
      // Each channel's bytes are output together, channel 0 first: 2 channels over 10 12 11 15
      // give 246 255 244 253.
      out.push_back(uint8_t(prev - data[i]));
      prev = data[i];
    }
  }
  return out;
}

std::vector<uint8_t> rgb_encode(const uint8_t* data, uint32_t size, uint32_t width, uint32_t red) {
  std::vector<uint8_t> plain(data, data + size);  // green taken out of red and blue
  // Subtracts the original green from red and blue, starting at red's offset.
  for (uint64_t i = red; i + 2 < size; i += 3) {
    plain[i] = uint8_t(plain[i] - data[i + 1]);
    plain[i + 2] = uint8_t(plain[i + 2] - data[i + 1]);
  }
  std::vector<uint8_t> out;
  for (uint32_t c = 0; c < 3; ++c) {
    uint32_t prev = 0;
    for (uint32_t i = c; i < size; i += 3) {
      // up is the same channel one row back; until up >= 3, the previous byte of the channel is
      // the prediction.
      int32_t up = int32_t(i - width);
      uint32_t predicted = up >= 3 ? rgb_predict(prev, plain[up], plain[up - 3]) : prev;
      out.push_back(uint8_t(predicted - plain[i]));
      prev = plain[i];
    }
  }
  return out;
}

// Runs the decoder's adaptive predictor alongside: each source byte is what
// makes it produce the wanted one.
std::vector<uint8_t> audio_encode(const uint8_t* data, uint32_t size, uint32_t channels) {
  std::vector<uint8_t> out;
  for (uint32_t c = 0; c < channels; ++c) {
    AudioPredictor predictor;
    for (uint32_t i = c; i < size; i += channels) {
      // Source is prediction minus wanted, so the decoder recovers the byte as prediction minus
      // source; update then sees both values as the decoder will.
      uint32_t source = (predictor.predict() - data[i]) & 0xFF;
      out.push_back(uint8_t(source));
      predictor.update(source, data[i]);
    }
  }
  return out;
}

// Capitals become 2 and the small letter; 2 itself is doubled.
std::vector<uint8_t> text_case_encode(const uint8_t* data, uint32_t size) {
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < size; ++i) {
    uint8_t b = data[i];
    if (b == 2 || (b >= 'A' && b <= 'Z')) {
      // 'A' becomes 2 'a', and byte 2 becomes 2 2, so the output can be twice the input size.
      out.push_back(2);
      out.push_back(b == 2 ? 2 : uint8_t(b + 32));
    } else {
      out.push_back(b);
    }
  }
  return out;
}

// Runs the decoder's filter on the encoded block and compares.
bool decodes_back(const FilterParams& p, const std::vector<uint8_t>& encoded, const uint8_t* data, uint32_t size,
                  uint32_t file_pos) {
  // Lays the block out as the decoder's memory: the data at 0, its size in the global area, and
  // registers r0, r1, global address, size, file_pos and memory size.
  std::vector<uint8_t> memory(vm::MEMORY_SIZE + vm::SPARE_BYTES);
  memcpy(memory.data(), encoded.data(), encoded.size());
  uint8_t* global = memory.data() + vm::GLOBAL_ADDR;
  store32(global + vm::G_BLOCK_SIZE, uint32_t(encoded.size()));
  uint32_t reg[8] = {p.r0, p.r1, 0, vm::GLOBAL_ADDR, uint32_t(encoded.size()), 0, file_pos, vm::MEMORY_SIZE};
  run_standard_filter(p.type, memory.data(), reg);
  uint32_t address = load32(global + vm::G_OUTPUT_ADDR), out_size = load32(global + vm::G_BLOCK_SIZE);
  // Only output of the exact size and bytes, lying inside memory, counts as decoding back.
  return out_size == size && address + out_size < vm::MEMORY_SIZE && memcmp(memory.data() + address, data, size) == 0;
}

}  // namespace

std::vector<uint8_t> encode_filter_block(const FilterParams& p, const uint8_t* data, uint32_t size, uint32_t file_pos) {
  std::vector<uint8_t> out;
  switch (p.type) {
    case STD_X86_CALL:
    case STD_X86_CALL_JUMP:
      out.assign(data, data + size);
      // One operand with no decodable form refuses the whole block.
      if (!x86_encode(out.data(), size, file_pos, p.type == STD_X86_CALL_JUMP)) return {};
      break;
    case STD_IA64:
      out.assign(data, data + size);
      ia64_encode(out.data(), size, file_pos);
      break;
    case STD_DELTA:
      out = delta_encode(data, size, p.r0);
      break;
    case STD_RGB:
      // Other row distances read channels not yet decoded: memory the
      // decoder holds from earlier runs.
      if (p.r0 < 3 || (p.r0 - 3) % 3 != 0 || p.r1 > 2) return {};
      out = rgb_encode(data, size, p.r0 - 3, p.r1);
      break;
    case STD_AUDIO:
      out = audio_encode(data, size, p.r0);
      break;
    case STD_TEXT_CASE:
      out = text_case_encode(data, size);
      break;
    default:
      return {};
  }
  // Types up to STD_IA64 are held to the in-place limit and the rest to the output-area limit.
  if (out.empty() || out.size() >= (p.type <= STD_IA64 ? STD_IN_PLACE_LIMIT : STD_OUTPUT_AREA_LIMIT)) return {};
  if (!decodes_back(p, out, data, size, file_pos)) return {};
  return out;
}

}  // namespace pack
