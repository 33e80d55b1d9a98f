// A hand-built LZ stream and the bytes it must decode to, side by side.
#pragma once

#include <string>
#include <vector>

#include "lz_stream_writer.h"

constexpr i64 ANY_SIZE = i64(1) << 40;

struct Script {
  LzStreamWriter w;
  std::string expected;

  // Without tables, the stream continues a solid file that used the uniform set.
  explicit Script(bool with_tables = true) {
    if (with_tables)
      w.tables();
    else
      w.use_tables(TableLengths::uniform());
  }
  void literals(const std::string& text) {
    for (char c : text) w.literal(u8(c));
    expected += text;
  }
  // Bytes before the first one written read as zeros.
  void copy(u32 length, u32 distance) {
    for (u32 i = 0; i < length; i++) {
      size_t size = expected.size();
      expected += size >= distance ? expected[size - distance] : '\0';
    }
  }
  void match(u32 length, u32 distance, bool low_repeat = false) {
    w.match(length, distance, low_repeat);
    copy(length, distance);
  }
  void short_match(u32 distance) {
    w.short_match(distance);
    copy(2, distance);
  }
  void recent(u32 index, u32 length, u32 distance) {
    w.recent(index, length);
    copy(length, distance);
  }
  // n bytes (at least 2) of varied content: a 251-byte pattern repeated by
  // the longest matches.
  void fill(u32 n) {
    std::string pattern;
    for (u32 i = 0; i < 251 && i < n; i++) pattern += char(i * 37 + 11);
    literals(pattern);
    for (n -= u32(pattern.size()); n > 0;) {
      u32 part = n <= 258 ? n : n - 258 >= 3 ? 258 : n - 3;
      if (part == 1) {
        literals(std::string(1, expected[expected.size() - 251]));
      } else if (part == 2) {
        literals(expected.substr(expected.size() - 251, 2));
      } else {
        match(part, 251);
      }
      n -= part;
    }
  }
  std::vector<u8> packed() const { return w.finish(); }
};
