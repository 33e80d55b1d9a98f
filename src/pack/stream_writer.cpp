#include "pack/stream_writer.h"

#include <algorithm>

#include "pack/block_coder.h"
#include "pack/table_writer.h"

namespace pack {

namespace {

// The decoder aligns to a byte before a table set; on average that costs this much.
constexpr uint64_t AVERAGE_ALIGNMENT_BITS = 4;

}  // namespace

void StreamWriter::reset() {
  has_codes_ = false;
  tables_kept_ = false;
  std::fill(std::begin(old_lengths_), std::end(old_lengths_), 0);
  prev_low_ = 0;
}

void StreamWriter::begin_file(std::vector<uint8_t>& out) {
  bits_.emplace(out);
  in_block_ = false;
}

void StreamWriter::write_block(const LzItem* items, size_t count) {
  low_codes_.resize(count);
  uint32_t fresh_low = 0;  // a table set resets the decoder's prev_low_dist
  SymbolCounts fresh_counts = count_block(items, count, fresh_low, low_codes_.data());
  CodeSet fresh = CodeSet::from_counts(fresh_counts);

  // At the start of a solid file the previous tables may still serve.
  if (!in_block_ && has_codes_) {
    std::vector<uint8_t> kept_low(count);
    uint32_t kept_prev_low = prev_low_;
    SymbolCounts kept_counts = count_block(items, count, kept_prev_low, kept_low.data());
    uint64_t switch_bits = codes_.lengths[MAIN_LENGTHS_AT + lz::END_OF_BLOCK] + 1 + AVERAGE_ALIGNMENT_BITS;
    keeping_pays_ = codes_.covers(kept_counts) &&
                    codes_.symbol_bits(kept_counts) <=
                        switch_bits + table_set_bits(fresh.lengths, old_lengths_) + fresh.symbol_bits(fresh_counts);
    if (tables_kept_ && keeping_pays_) {
      write_items(*bits_, items, count, kept_low.data(), codes_);
      prev_low_ = kept_prev_low;
      in_block_ = true;
      return;
    }
  }
  start_table_set(fresh);
  write_items(*bits_, items, count, low_codes_.data(), codes_);
  prev_low_ = fresh_low;
  in_block_ = true;
}

void StreamWriter::end_file() {
  if (!in_block_ && !tables_kept_) {
    // An empty file still needs tables that can code its end marker.
    SymbolCounts counts;
    counts.freq[MAIN_LENGTHS_AT + lz::END_OF_BLOCK] = 1;
    start_table_set(CodeSet::from_counts(counts));
  }
  const int end = MAIN_LENGTHS_AT + lz::END_OF_BLOCK;
  bits_->put(codes_.codes[end], codes_.lengths[end]);
  // After 256: a 0 (the file ends), then 0 when the next solid file keeps
  // these tables or 1 when it starts with new ones.
  bits_->put(keeping_pays_ ? 0 : 1, 2);
  bits_->align();
  tables_kept_ = keeping_pays_;
  bits_.reset();
}

void StreamWriter::yield_to_other_block(std::vector<uint8_t>& out) {
  if (tables_kept_) {
    BitWriter bits(out);
    const int end = MAIN_LENGTHS_AT + lz::END_OF_BLOCK;
    bits.put(codes_.codes[end], codes_.lengths[end]);
    bits.put(1, 1);
    bits.align();
  }
  tables_kept_ = false;
  in_block_ = false;
}

// Sends a new table set: after a 256 with its top bit set when the decoder is
// inside a block (or about to continue the previous file's), directly at the
// start of a file otherwise.
void StreamWriter::start_table_set(const CodeSet& codes) {
  if (in_block_ || tables_kept_) {
    const int end = MAIN_LENGTHS_AT + lz::END_OF_BLOCK;
    bits_->put(codes_.codes[end], codes_.lengths[end]);
    bits_->put(1, 1);
    bits_->align();
  }
  write_table_set(*bits_, codes.lengths, old_lengths_);
  std::copy(std::begin(codes.lengths), std::end(codes.lengths), std::begin(old_lengths_));
  codes_ = codes;
  has_codes_ = true;
  tables_kept_ = false;
}

}  // namespace pack
