// Writes filter records into the item stream: symbol 257, the framing and
// the body with filter number, block start and length, registers and, for
// a filter not yet sent, its program. Mirrors what the decoder keeps
// between records (filters, their remembered lengths, the last number).
#pragma once

#include <cstdint>
#include <vector>

#include "pack/filter_stage.h"
#include "pack/lz_item.h"

namespace pack {

class FilterRecordWriter {
 public:
  // Forgets the filters sent, as a non-solid file does for the decoder.
  void reset();
  // Appends the items of a record for block, whose start lies start_offset
  // bytes after the decoder's position at the record.
  void append(std::vector<LzItem>& items, const FilteredBlock& block, uint32_t start_offset);

 private:
  int filter_of_type_[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  std::vector<uint32_t> lengths_;  // remembered per filter number
  uint32_t last_ = 0;
};

}  // namespace pack
