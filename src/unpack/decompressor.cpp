#include "unpack/decompressor.h"

#include <string.h>

#include "archive/format.h"
#include "unpack/ppm_format.h"

Decompressor::Decompressor(PackedSource& source, UnpackedSink& sink) : input_(source), output_(sink) {
  reset_for_file(false, 0);
}

void Decompressor::reset_for_file(bool solid, i64 dest_size) {
  if (!solid) {
    tables_read_ = false;
    match_ = MatchState{};
    memset(old_lengths_, 0, sizeof old_lengths_);
    ppm_escape_ = 2;
  }
  input_.restart();
  output_.start_file(solid, dest_size);
}

void Decompressor::decode_file(int method_version, bool solid, i64 dest_size) {
  if (method_version != zep::UNPACK_VERSION && method_version != zep::UNPACK_VERSION_SHA_COPY) return;
  reset_for_file(solid, dest_size);
  if (!input_.refill()) return;
  if ((!solid || !tables_read_) && !read_tables()) return;
  decode_blocks();
}

// The window keeps the longest step's bytes free ahead of each step. Between
// its checks, a run decodes as long as it can prove they would change
// nothing: the input is inside its margin and the window's fast limit holds.
void Decompressor::decode_blocks() {
  for (;;) {
    if (input_.bits.byte_position() > input_.read_border && !input_.refill()) break;
    bool ppm = block_mode_ == BlockMode::PPM;
    if (!output_.begin_run(ppm ? ppm::MAX_MATCH_STEP : lz::MAX_MATCH)) return;
    bool more = ppm ? decode_ppm_run(output_.fast_limit()) : decode_lz_run(output_.fast_limit());
    output_.end_run();
    if (!more) break;
  }
  output_.finish();
}
