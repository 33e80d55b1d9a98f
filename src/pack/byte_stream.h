// The small stream interfaces the encoder reads a file from and writes its
// packed data to, so that it runs on a file as on a memory buffer, and a
// stage between them (a filter) can transform blocks on their way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pack {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Gives up to count bytes (count > 0) into out and says how many: any
  // number, 0 only at the end. A source reports its own read failures.
  virtual size_t read(uint8_t* out, size_t count) = 0;
  // Starts over from the first byte; false when the source cannot.
  virtual bool rewind() = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // A sink reports its own write failures.
  virtual void write(const uint8_t* data, size_t count) = 0;
};

class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t read(uint8_t* out, size_t count) override {
    size_t n = count < size_ - at_ ? count : size_ - at_;
    if (n) std::memcpy(out, data_ + at_, n);
    at_ += n;
    return n;
  }
  bool rewind() override {
    at_ = 0;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

class VectorSink : public ByteSink {
 public:
  explicit VectorSink(std::vector<uint8_t>& out) : out_(out) {}
  void write(const uint8_t* data, size_t count) override { out_.insert(out_.end(), data, data + count); }

 private:
  std::vector<uint8_t>& out_;
};

// Runs an encoder's encode_file(source, sink, solid) over bytes in memory
// and returns what it wrote.
template <class Encoder>
std::vector<uint8_t> encode_in_memory(Encoder& encoder, const uint8_t* data, size_t size, bool solid) {
  std::vector<uint8_t> out;
  MemorySource source(data, size);
  VectorSink sink(out);
  encoder.encode_file(source, sink, solid);
  return out;
}

}  // namespace pack
