// The decoder of format 2.9. One instance serves a whole extraction run, so
// solid archives continue across files.
#pragma once

#include "platform/base.h"
#include "unpack/bit_input.h"
#include "unpack/huff_table.h"
#include "unpack/lz_constants.h"
#include "unpack/output_window.h"
#include "unpack/ppm_decoder.h"
#include "unpack/streams.h"

class Decompressor {
 public:
  Decompressor(PackedSource& source, UnpackedSink& sink);
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  // Decodes one file's packed data from the source and passes on at most
  // dest_size bytes (its unpacked size) to the sink. Method versions other
  // than UNPACK_VERSION and UNPACK_VERSION_SHA_COPY produce nothing. A solid
  // file continues the window, tables and distances of the file before it.
  // Damage is not reported: the caller judges the CRC.
  void decode_file(int method_version, bool solid, i64 dest_size);

 private:
  enum class BlockMode { LZ, PPM };

  // What LZ matches remember between symbols (and between solid files).
  struct MatchState {
    u32 rep_dist[4];  // recent distances, newest first
    u32 last_dist;
    u32 last_len;         // 0 until the first match
    u32 prev_low_dist;    // low 4 bits that the low-distance repeat reuses
    u32 low_dist_repeat;  // long distances still to reuse prev_low_dist
  };

  void reset_for_file(bool solid, i64 dest_size);
  // The main loop over the blocks of one file.
  void decode_blocks();
  // Decodes LZ symbols as long as fast_limit and the input margin let the
  // main loop's checks be skipped; at least one. False when decoding stops.
  bool decode_lz_run(u32 fast_limit);
  // The same for PPMd characters and their escape codes.
  bool decode_ppm_run(u32 fast_limit);
  // A filter record inside a PPMd block, queued like one from the LZ stream.
  bool read_ppm_filter_record();

  // Reads a block header: a Huffman table set, or the start of another block type.
  bool read_tables();
  bool read_code_lengths(u8* lengths);
  // Symbol 256: a new table set (true when it was read) or the end of the
  // file's data (false).
  bool read_end_of_block();

  PackedInput input_;
  OutputWindow output_;

  BlockMode block_mode_ = BlockMode::LZ;
  bool tables_read_ = false;
  HuffTable main_table_;
  HuffTable dist_table_;
  HuffTable low_dist_table_;
  HuffTable rep_len_table_;
  HuffTable bit_length_table_;
  u8 old_lengths_[lz::TABLE_LENGTHS];
  MatchState match_;
  PpmDecoder ppm_;
  // The PPMd character that introduces an escape code; block headers may change it.
  u32 ppm_escape_ = 2;
};
