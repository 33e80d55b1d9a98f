// A stage between a file and the encoder that filters blocks on their way:
// it reads ahead, chooses a filter for each block by content, keeps it only
// when the block then packs smaller, and lists the filtered blocks for the
// records the encoder writes.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "pack/byte_stream.h"
#include "pack/filter_detector.h"

namespace pack {

class LzEncoder;

// A filtered block: where its encoded bytes lie in the stream the stage
// gives, and where the decoded block lies in the file.
struct FilteredBlock {
  uint64_t stream_offset;
  uint32_t length;  // encoded bytes
  uint32_t file_pos;
  FilterParams params;
};

class FilterStage : public ByteSource {
 public:
  // trial packs blocks both ways to judge a filter; it is borrowed, and made
  // only when the first filter is tried.
  FilterStage(ByteSource& inner, std::unique_ptr<LzEncoder>& trial);
  ~FilterStage() override;

  size_t read(uint8_t* out, size_t count) override;
  bool rewind() override;

  // Blocks filtered so far and not yet taken, in stream order. A block is
  // listed before any of its bytes is read.
  std::deque<FilteredBlock> blocks;

 private:
  // Processes the next chunk of the file; false at its end.
  bool fill();
  bool pays(const uint8_t* plain, uint32_t plain_size, const std::vector<uint8_t>& encoded);

  ByteSource& inner_;
  std::vector<uint8_t> raw_;  // read ahead, from file offset raw_at_
  uint64_t raw_at_ = 0;
  bool inner_ended_ = false;
  std::vector<FilterRegion> regions_;
  std::vector<uint8_t> ready_;  // given out from ready_at_
  size_t ready_at_ = 0;
  uint64_t stream_pos_ = 0;       // stream offset after ready_
  std::vector<uint8_t> history_;  // the last stream bytes given
  std::unique_ptr<LzEncoder>& trial_;
};

}  // namespace pack
