// An ordered list of 8-bit texts, each with an optional UTF-16 twin.
#pragma once

#include "platform/memory.h"

class StringList {
 public:
  void add(const char* text, const wchar* wide = nullptr);
  // The next text in insertion order; false after the last one.
  bool get_next(const char** text, const wchar** wide = nullptr);
  void rewind() { position_ = 0; }
  void reset();
  size_t count() const { return offsets_.size() / 2; }

 private:
  ByteArray chars_;
  WideArray wide_chars_;
  GrowArray<u32> offsets_;  // pairs: offset in chars_, offset in wide_chars_
  size_t position_ = 0;
};
