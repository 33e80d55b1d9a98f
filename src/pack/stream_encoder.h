// Encodes files into the packed stream of format 2.9 with LZ or PPMd blocks,
// chosen per file, or forced: PPMd for text whose first bytes PPMd packs
// smaller than LZ in a trial of both, LZ for everything else.
// In a solid stream the files switch between the two as the decoder allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pack/byte_stream.h"
#include "pack/ppm_encoder.h"

namespace pack {

enum class Method { AUTO, LZ, PPMD };

struct StreamOptions {
  int level = 3;  // the LZ level, 1-5
  Method method = Method::AUTO;
  PpmSettings ppm;
  bool filters = false;  // LZ blocks are filtered where that pays
  int threads = 1;       // how many may work at once; the output does not depend on it
  // The files will form one solid stream: the model the first one starts
  // serves them all, so it gets the full memory size however small the file.
  bool solid_stream = false;
};

// The defaults for a level: order and memory measured on text, with a model
// of at most 128 MB (a 32-bit process on an old machine must get it).
PpmSettings default_ppm_settings(int level);
// PPMd is tried at the normal and best levels; the fast ones stay LZ.
bool level_tries_ppm(int level);

class StreamEncoder {
 public:
  explicit StreamEncoder(const StreamOptions& options);
  ~StreamEncoder();
  StreamEncoder(const StreamEncoder&) = delete;
  StreamEncoder& operator=(const StreamEncoder&) = delete;

  // Like LzEncoder::encode_file: one file's packed data, read from source to
  // its end and handed to sink in pieces; solid continues the stream.
  void encode_file(ByteSource& source, ByteSink& sink, bool solid);
  std::vector<uint8_t> encode_file(const uint8_t* data, size_t size, bool solid);

  // The method the last file went out with.
  Method last_method() const;
  // The method for the files that follow.
  void set_method(Method method);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pack
