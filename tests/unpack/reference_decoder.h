// A deliberately plain decoder of the LZ stream, written step by step from the
// format's rules with no fast paths: 3-byte peeks, the comparison walk for
// every code, masked byte-by-byte copies, every check on every symbol. Tests
// compare the real decoder with it.
//
// It shares the real decoder's choices where the format leaves room: the
// window and input buffer start as zeros, a repeat code before any length is
// damage, a match that fills the window exactly is flushed as a full window,
// and PPMd blocks end the file (see reached_ppm). Filter records are framed
// and their blocks found here, step by step; the filter machine that runs them
// is the real one.
#pragma once

#include <string>
#include <vector>

#include "platform/base.h"
#include "unpack/filter_queue.h"

class ReferenceDecoder {
 public:
  ReferenceDecoder();

  // Decodes one file; the output is what would reach write_unpacked.
  void decode_file(const std::vector<u8>& packed, i64 dest_size, bool solid, int version = 29);

  std::string output;    // bytes passed on for the last file
  u64 passed_count = 0;  // their count
  u32 read_calls = 0;    // read_packed calls for the last file
  // The last file reached a PPMd block, where this decoder stops; the real
  // one goes on (PPMd blocks have tests of their own).
  bool reached_ppm = false;

 private:
  struct Table {
    u32 symbol_count = 0;
    u32 limit[16] = {};
    u32 first_index[16] = {};
    u32 symbols[299] = {};
  };

  u32 peek16() const;
  void skip_bits(u32 n);
  u32 read_bits(u32 n);
  bool refill();
  void build(const u8* lengths, u32 count, Table& table);
  u32 decode(const Table& table);
  bool read_tables();
  bool read_end_of_block();
  bool lz_step();
  void copy_match(u32 length, u32 distance);
  bool read_filter_record();
  void flush_window(bool full);
  void write_span(u32 from, u32 count);
  void write_data(const u8* data, u32 n);

  // Input.
  const std::vector<u8>* packed_ = nullptr;
  size_t packed_used_ = 0;
  std::vector<u8> buffer_;
  i32 byte_pos_ = 0, bit_pos_ = 0, input_top_ = 0, read_border_ = 0;

  // Decoder state.
  std::vector<u8> window_;
  Table main_, dist_, low_, rep_, bitlen_;
  u8 old_lengths_[404] = {};
  bool tables_read_ = false;
  bool ppm_mode_ = false;
  u32 rep_dist_[4] = {};
  u32 last_dist_ = 0, last_len_ = 0, prev_low_dist_ = 0, low_dist_repeat_ = 0;
  u32 win_pos_ = 0, flushed_pos_ = 0;
  FilterQueue filters_{win_pos_, flushed_pos_};
  i64 dest_size_ = 0, written_size_ = 0;
};
