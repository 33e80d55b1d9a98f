// The streams of one archive entry: its file read in pieces, the CRC and size
// of what was read, and its packed data on the way into the archive,
// encrypted there when asked.
#pragma once

#include <cstdint>
#include <vector>

#include "pack/byte_stream.h"

class File;
struct Cipher;

namespace pack {

// An open file from its start; read failures end the run through the file's
// own report, and a user break between reads (keep_responsive).
class FileSource : public ByteSource {
 public:
  explicit FileSource(File& file) : file_(file) {}
  size_t read(uint8_t* out, size_t count) override;
  bool rewind() override;

 private:
  File& file_;
};

// Passes another source's bytes through, summing them up.
class ChecksumSource : public ByteSource {
 public:
  explicit ChecksumSource(ByteSource& inner) : inner_(inner) {}
  size_t read(uint8_t* out, size_t count) override;
  bool rewind() override;
  uint32_t crc() const { return ~crc_; }
  uint64_t size() const { return size_; }

 private:
  ByteSource& inner_;
  uint32_t crc_ = 0xFFFFFFFF;
  uint64_t size_ = 0;
};

// Writes at the archive's position; with a cipher, the data is encrypted in
// whole blocks and the last one padded with zeros by finish.
class EntrySink : public ByteSink {
 public:
  EntrySink(File& out, Cipher* cipher) : out_(out), cipher_(cipher) {}
  void write(const uint8_t* data, size_t count) override;
  void finish();
  // Bytes in the archive so far.
  uint64_t written() const { return written_; }

 private:
  void put(const uint8_t* data, size_t count);

  File& out_;
  Cipher* cipher_;
  std::vector<uint8_t> pending_;  // plain bytes short of a whole cipher block, then a batch being encrypted
  uint64_t written_ = 0;
};

// Copies source to its end into sink.
void copy_stream(ByteSource& source, ByteSink& sink);

// Moves the bytes [from, end) of a file by `by` towards its end, the last
// piece first so that nothing is overwritten before it was read.
void move_bytes_up(File& file, int64_t from, int64_t end, int64_t by);

// Appends count bytes of from, starting at offset at, to the position of to;
// returns their CRC-32.
uint32_t copy_bytes(File& from, int64_t at, uint64_t count, File& to);
// The CRC-32 of count bytes of file from offset at.
uint32_t crc_of_bytes(File& file, int64_t at, uint64_t count);

}  // namespace pack
