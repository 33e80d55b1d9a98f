// Our encoder of PPMd blocks: the shared text model driven by the range
// encoder, with long repeats sent as escape-coded matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pack {

struct PpmSettings {
  uint32_t order = 6;       // 2-16, then 19, 22 ... 64
  uint32_t memory_mb = 32;  // 1-256
  // Repeats at least this long go out as matches (distance 2 and more) and
  // runs of one byte as run codes; 0 sends every byte through the model.
  uint32_t min_match = 0;
  uint32_t min_run = 0;
};

// The orders a block header can name.
bool valid_ppm_order(uint32_t order);

class PpmEncoder {
 public:
  explicit PpmEncoder(const PpmSettings& settings);
  ~PpmEncoder();
  PpmEncoder(const PpmEncoder&) = delete;
  PpmEncoder& operator=(const PpmEncoder&) = delete;

  const PpmSettings& settings() const;

  // Starts a block at the end of out, which stays borrowed until end_block.
  // The model starts afresh when asked to and when none exists yet; otherwise
  // it goes on where the last block left it, as the decoder's does across
  // blocks and solid files. escape: the character that introduces escape
  // codes, best one the block rarely holds. memory_mb, when not 0, replaces
  // the settings' memory size for a fresh model.
  void begin_block(std::vector<uint8_t>& out, bool fresh_model, uint8_t escape, uint32_t memory_mb = 0);
  // Codes data. Matches may refer to all the history the decoder's window holds.
  void encode(const uint8_t* data, size_t size);
  // Ends the block with the end-of-file code, or with the code that tells
  // the decoder another block header follows.
  void end_block(bool end_of_file);

  // Bytes the decoder's window receives from other blocks of the same stream.
  void add_history(const uint8_t* data, size_t size);
  // A new stream: nothing before may be referred to.
  void forget_history();

  // Times the model ran out of memory and restarted since it last started afresh.
  uint32_t model_restarts() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The byte a block of data holds least often (the lowest of equals).
uint8_t rarest_byte(const uint8_t* data, size_t size);

}  // namespace pack
