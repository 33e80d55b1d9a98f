// A small, independent decoder of the LZ stream (no PPMd blocks, no filters)
// for the encoder's tests: it decodes what the encoder wrote and tallies the
// codes it used, so tests can check that each code is used where it pays.
#pragma once

#include <cstdint>
#include <vector>

struct LzStreamStats {
  uint64_t main_symbols[299] = {};
  uint64_t low_dist_symbols[17] = {};
  int table_sets = 0;
  int delta_table_sets = 0;
  int keep_tables_ends = 0;  // end-of-file markers 256 + 00
  int new_tables_ends = 0;   // end-of-file markers 256 + 01
};

class LzStreamInspector {
 public:
  LzStreamInspector();

  // Decodes one file's packed data into out, continuing the previous file
  // when solid. False when the stream is malformed or lacks its end marker.
  bool decode_file(const std::vector<uint8_t>& packed, bool solid, std::vector<uint8_t>& out);

  // Reads one table set from the start of packed, as deltas from the set
  // read before when it says so, and returns its 404 lengths.
  bool decode_table_set(const std::vector<uint8_t>& packed, uint8_t* lengths);

  LzStreamStats stats;

 private:
  struct Code {
    int len_count[16] = {};
    int sorted[299] = {};  // symbols by code length, then by value
    void build(const uint8_t* lengths, int count);
  };
  bool read_tables();
  int decode(const Code& code);
  uint32_t bits(int count);
  void copy(uint32_t length, uint32_t distance, std::vector<uint8_t>& out);

  const std::vector<uint8_t>* in_ = nullptr;
  uint64_t bit_pos_ = 0;
  bool overrun_ = false;

  std::vector<uint8_t> window_;
  uint32_t win_pos_ = 0;
  uint32_t rep_[4] = {};
  uint32_t last_len_ = 0;
  uint32_t last_dist_ = 0;
  uint32_t prev_low_ = 0;
  int low_repeat_ = 0;
  bool tables_read_ = false;
  uint8_t old_lengths_[404] = {};
  Code main_, dist_, low_, rep_len_;
};
