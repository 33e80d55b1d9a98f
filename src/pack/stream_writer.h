// Writes the packed data of files: table sets, blocks of items and end
// markers. It mirrors what the decoder keeps between blocks and across solid
// files (present tables, old_lengths, prev_low_dist) to send only what the
// decoder lacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "pack/bit_writer.h"
#include "pack/code_set.h"
#include "pack/lz_item.h"

namespace pack {

class StreamWriter {
 public:
  // Forgets all decoder state, as a non-solid file does.
  void reset();

  // Starts a file's packed data at the end of out, which stays borrowed
  // until end_file.
  void begin_file(std::vector<uint8_t>& out);

  // Codes items under one set of tables: new ones fitted to the items, or, at
  // the start of a solid file, the tables the previous file left when that
  // is cheaper. count > 0.
  void write_block(const LzItem* items, size_t count);

  // Ends the file with the end-of-file form of symbol 256 and pads it to a
  // byte boundary.
  void end_file();

  // The next file of a solid stream starts with another block type: when
  // the decoder will start it with the present tables, out gets the
  // end-of-block code that asks for a new block header instead. Either way
  // the next LZ block brings a new table set.
  void yield_to_other_block(std::vector<uint8_t>& out);

  // The tables in use, for pricing what follows; null before the first set.
  const CodeSet* current_codes() const { return has_codes_ ? &codes_ : nullptr; }

 private:
  void start_table_set(const CodeSet& codes);

  std::optional<BitWriter> bits_;            // between begin_file and end_file
  CodeSet codes_;                            // the decoder's present tables
  bool has_codes_ = false;                   // codes_ holds a table set
  bool tables_kept_ = false;                 // the decoder will start this file with codes_
  bool in_block_ = false;                    // symbols of codes_ were sent in this file
  uint8_t old_lengths_[TABLE_LENGTHS] = {};  // the decoder's old_lengths
  uint32_t prev_low_ = 0;                    // the decoder's prev_low_dist
  // Whether the last solid file start found the previous tables worth
  // keeping; the next end-of-file marker bets on the same.
  bool keeping_pays_ = true;
  std::vector<uint8_t> low_codes_;
};

}  // namespace pack
