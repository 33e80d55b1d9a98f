/*
 * Encodes one filter record as items: a body of variable-length numbers packed with BitWriter,
 * then a framing byte whose flags mark which fields the body holds. filter_of_type_ gives each
 * type slot a number on its first use. lengths_ and last_ let fields the decoder already knows be
 * left out, so reset must be called whenever the decoder forgets its filters.
 */
#include "pack/filter_records.h"

#include "pack/bit_writer.h"
#include "pack/std_filter_code.h"

namespace pack {

namespace {

// The shortest form the decoder's variable-length number reader takes.
void put_number(BitWriter& out, uint32_t v) {
  // A 2-bit selector chooses 4, 8, 16 or 32 value bits; for example, 300 is sent as selector 2 and
  // then 300 in 16 bits.
  if (v < 16) {
    out.put(0, 2);
    out.put(v, 4);
  } else if (v < 256) {
    out.put(1, 2);
    out.put(v, 8);
  } else if (v < 0x10000) {
    out.put(2, 2);
    out.put(v, 16);
  } else {
    out.put(3, 2);
    out.put(v >> 16, 16);
    out.put(v & 0xFFFF, 16);
  }
}

LzItem record_byte(uint8_t b) { return {b, 0, ItemKind::FILTER_BYTE, 0}; }

}  // namespace

void FilterRecordWriter::reset() {
  for (int& f : filter_of_type_) f = -1;
  lengths_.clear();
  last_ = 0;
}

void FilterRecordWriter::append(std::vector<LzItem>& items, const FilteredBlock& block, uint32_t start_offset) {
  std::vector<uint8_t> body;
  BitWriter out(body);
  uint8_t first = 0;
  int& number = filter_of_type_[block.params.type & 7];
  bool is_new = number < 0;
  if (is_new) {
    number = int(lengths_.size());
    lengths_.push_back(0);
  }
  // Number 0 would drop every filter: filter n is sent as n + 1.
  if (is_new || uint32_t(number) != last_) {
    first |= 0x80;
    put_number(out, uint32_t(number) + 1);
  }
  last_ = uint32_t(number);
  put_number(out, start_offset);
  // The length goes into the body only when it differs from the one last sent for this filter
  // number.
  if (lengths_[number] != block.length) {
    first |= 0x20;
    put_number(out, block.length);
    lengths_[number] = block.length;
  }
  StdFilterType type = block.params.type;
  if (type == STD_DELTA || type == STD_AUDIO || type == STD_RGB) {
    first |= 0x10;
    out.put(type == STD_RGB ? 3 : 1, 7);  // R0, and R1 for RGB
    put_number(out, block.params.r0);
    if (type == STD_RGB) put_number(out, block.params.r1);
  }
  if (is_new) {
    const std::vector<uint8_t>& code = standard_filter_code(type);
    put_number(out, uint32_t(code.size()));
    for (uint8_t b : code) out.put(b, 8);
  }
  out.align();

  items.push_back({0, 0, ItemKind::FILTER_RECORD, 0});
  uint32_t length = uint32_t(body.size());
  // The framing byte's low 3 bits give the body size. Values 0–5 mean 1–6 bytes, 6 adds one byte
  // holding length − 7, and 7 adds a 16-bit length, high byte first. For example, a 40-byte body
  // gets first | 6 and then 33.
  if (length <= 6) {
    items.push_back(record_byte(uint8_t(first | (length - 1))));
  } else if (length < 7 + 256) {
    items.push_back(record_byte(first | 6));
    items.push_back(record_byte(uint8_t(length - 7)));
  } else {
    items.push_back(record_byte(first | 7));
    items.push_back(record_byte(uint8_t(length >> 8)));
    items.push_back(record_byte(uint8_t(length)));
  }
  for (uint8_t b : body) items.push_back(record_byte(b));
}

}  // namespace pack
