// The Unicode form of an archived name: UTF-8 in place of the 8-bit name, or
// a compact encoding behind it that records how each UTF-16 character
// differs from the 8-bit character at the same position.
#pragma once

#include "platform/base.h"

class PackedNameDecoder {
 public:
  // Fills output (capacity units) with the UTF-16 name and its terminator.
  // name8 must be readable for capacity bytes: runs copy from it by position.
  void decode(const u8* name8, const u8* encoded, size_t encoded_length, wchar* output, size_t capacity);

 private:
  u8 flags_ = 0;
  int flag_bits_ = 0;
};

// Builds the wide name of a header whose name field (taken bytes of name_size,
// zero-padded) carries a Unicode form. For UTF-8, name8 becomes the OEM form.
void read_unicode_name(const u8* field, size_t taken, size_t name_size, char* name8, wchar* wide);
