#include "pack/filter_stage.h"

#include <algorithm>

#include "pack/lz_encoder.h"

namespace pack {

namespace {

// Chunks judged outside the header's regions; below both filter limits.
constexpr uint32_t GENERIC_CHUNK = STD_OUTPUT_AREA_LIMIT - 1;
// Read-ahead: the largest block plus room for a header.
constexpr size_t READ_AHEAD = STD_IN_PLACE_LIMIT;
// Blocks smaller than this are not worth a record.
constexpr uint32_t MIN_BLOCK = 4096;
// A record with its framing, when the filter was sent before.
constexpr size_t RECORD_COST = 12;
// Stream bytes before a block that its trial packs it after.
constexpr size_t HISTORY = 64 * 1024;

}  // namespace

FilterStage::FilterStage(ByteSource& inner, std::unique_ptr<LzEncoder>& trial) : inner_(inner), trial_(trial) {}
FilterStage::~FilterStage() = default;

bool FilterStage::rewind() {
  if (!inner_.rewind()) return false;
  raw_.clear();
  raw_at_ = 0;
  inner_ended_ = false;
  regions_.clear();
  ready_.clear();
  ready_at_ = 0;
  stream_pos_ = 0;
  history_.clear();
  blocks.clear();
  return true;
}

size_t FilterStage::read(uint8_t* out, size_t count) {
  while (ready_at_ == ready_.size()) {
    ready_.clear();
    ready_at_ = 0;
    if (!fill()) return 0;
  }
  size_t n = std::min(count, ready_.size() - ready_at_);
  std::copy(ready_.begin() + ready_at_, ready_.begin() + ready_at_ + n, out);
  ready_at_ += n;
  return n;
}

// Both forms are packed after the stream's last bytes, as the encoder will
// see them: a block that a filter helps alone may match its neighbours
// better plain.
bool FilterStage::pays(const uint8_t* plain, uint32_t plain_size, const std::vector<uint8_t>& encoded) {
  if (!trial_) trial_ = std::make_unique<LzEncoder>(LZ_LEVEL_FASTEST);
  std::vector<uint8_t> input = history_;
  input.insert(input.end(), plain, plain + plain_size);
  size_t plain_packed = trial_->encode_file(input.data(), input.size(), false).size();
  input.resize(history_.size());
  input.insert(input.end(), encoded.begin(), encoded.end());
  size_t filtered_packed = trial_->encode_file(input.data(), input.size(), false).size();
  return filtered_packed + RECORD_COST < plain_packed;
}

bool FilterStage::fill() {
  while (!inner_ended_ && raw_.size() < READ_AHEAD) {
    size_t have = raw_.size();
    raw_.resize(READ_AHEAD);
    size_t n = inner_.read(raw_.data() + have, READ_AHEAD - have);
    raw_.resize(have + n);
    inner_ended_ = n == 0;
  }
  if (raw_.empty()) return false;
  // A header where no region lies: the file's own, or one of files packed
  // one after another.
  auto in_a_region = [&](const FilterRegion& r) { return r.begin <= raw_at_ && raw_at_ < r.end; };
  if (std::none_of(regions_.begin(), regions_.end(), in_a_region)) {
    regions_.erase(
        std::remove_if(regions_.begin(), regions_.end(), [&](const FilterRegion& r) { return r.end <= raw_at_; }),
        regions_.end());
    for (FilterRegion r : regions_from_header(raw_.data(), raw_.size())) {
      r.begin += raw_at_;
      r.end += raw_at_;
      regions_.push_back(r);
    }
  }
  // The region at this offset, or a generic chunk up to the next region.
  FilterParams params;
  uint64_t chunk = std::min<uint64_t>(GENERIC_CHUNK, raw_.size());
  bool in_region = false;
  for (const FilterRegion& r : regions_) {
    if (r.begin <= raw_at_ && raw_at_ < r.end) {
      chunk = std::min<uint64_t>({r.block, r.end - raw_at_, raw_.size()});
      params = r.params;
      in_region = true;
      break;
    }
    if (r.begin > raw_at_) chunk = std::min<uint64_t>(chunk, r.begin - raw_at_);
  }
  if (!in_region) chunk = std::min<uint64_t>(chunk, find_pe_header(raw_.data(), size_t(chunk)));
  uint32_t size = uint32_t(chunk);
  if (!in_region && size >= MIN_BLOCK) params = guess_chunk_filter(raw_.data(), size);

  std::vector<uint8_t> encoded;
  if (params.type != STD_NONE && size >= MIN_BLOCK)
    encoded = encode_filter_block(params, raw_.data(), size, uint32_t(raw_at_));
  if (!encoded.empty() && pays(raw_.data(), size, encoded)) {
    blocks.push_back({stream_pos_, uint32_t(encoded.size()), uint32_t(raw_at_), params});
    ready_ = std::move(encoded);
  } else {
    ready_.assign(raw_.begin(), raw_.begin() + size);
  }
  stream_pos_ += ready_.size();
  history_.insert(history_.end(), ready_.begin(), ready_.end());
  if (history_.size() > HISTORY) history_.erase(history_.begin(), history_.end() - HISTORY);
  raw_.erase(raw_.begin(), raw_.begin() + size);
  raw_at_ += size;
  return true;
}

}  // namespace pack
