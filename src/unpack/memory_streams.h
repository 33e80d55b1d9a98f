// The decoder's ends in memory, for tests, fuzzers and benchmarks: packed
// data read from a byte span, unpacked data collected in a growable buffer.
#pragma once

#include <string.h>

#include "platform/memory.h"
#include "unpack/streams.h"

class MemorySource : public PackedSource {
 public:
  MemorySource() = default;
  MemorySource(const u8* data, size_t size) { reset(data, size); }

  // Starts over on other data: the next file for a decoder that stays.
  void reset(const u8* data, size_t size) {
    next_ = data;
    left_ = size;
    read_calls_ = 0;
  }

  // Never more than count bytes, and count whenever that many are left.
  i32 read_packed(u8* buffer, u32 count) override {
    read_calls_++;
    if (left_ == 0 && fails_at_end) return -1;
    u32 n = left_ < count ? u32(left_) : count;
    if (n) memcpy(buffer, next_, n);
    next_ += n;
    left_ -= n;
    return i32(n);
  }

  size_t left() const { return left_; }
  u32 read_calls() const { return read_calls_; }

  // Once the data is used up, reads fail (-1) instead of reporting the end,
  // as when a next volume is missing.
  bool fails_at_end = false;

 private:
  const u8* next_ = nullptr;
  size_t left_ = 0;
  u32 read_calls_ = 0;
};

class MemorySink : public UnpackedSink {
 public:
  // Keeps the first cap bytes written; the count goes on past it.
  explicit MemorySink(u64 cap = UINT64_MAX) : cap_(cap) {}

  void write_unpacked(const u8* data, u32 count) override {
    u64 room = cap_ - bytes_.size();
    bytes_.append(data, room < count ? size_t(room) : count);
    written_ += count;
  }

  // Empties the buffer and keeps its memory for the next file.
  void clear() {
    bytes_.clear();
    written_ = 0;
  }

  const u8* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  // All bytes written since the last clear, those past the cap included.
  u64 written() const { return written_; }

 private:
  u64 cap_;
  ByteArray bytes_;
  u64 written_ = 0;
};
