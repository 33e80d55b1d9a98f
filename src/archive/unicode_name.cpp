/*
 * Turns a header's name field into its UTF-16 name. read_unicode_name reads the field as UTF-8
 * when no zero byte ends it before name_size; otherwise it hands the bytes after that zero to
 * PackedNameDecoder. The decoder rebuilds each character from a literal byte, a literal pair, the
 * shared high byte, or a run derived from the 8-bit name at the same position.
 */
#include "archive/unicode_name.h"

#include "platform/charset.h"
#include "platform/text.h"

void PackedNameDecoder::decode(const u8* name8, const u8* encoded, size_t encoded_length, wchar* output,
                               size_t capacity) {
  flags_ = 0;
  flag_bits_ = 0;
  size_t out = 0;
  if (encoded_length == 0 || capacity == 0) {
    if (capacity) output[0] = 0;
    return;
  }
  // The first encoded byte is the high byte shared by case 1 and by corrected runs.
  u8 high = encoded[0];
  size_t in = 1;
  while (in < encoded_length && out < capacity) {
    if (flag_bits_ == 0) {
      flags_ = encoded[in++];
      flag_bits_ = 8;
    }
    // Each flag byte holds four 2-bit opcodes, taken from the top bits down.
    switch (flags_ >> 6) {
      case 0:
        output[out++] = encoded[in++];
        break;
      case 1:
        output[out++] = wchar(encoded[in++] + (high << 8));
        break;
      case 2:
        output[out++] = wchar(encoded[in] + (encoded[in + 1] << 8));
        in += 2;
        break;
      case 3: {
        u8 length = encoded[in++];
        if (length & 0x80) {
          u8 correction = encoded[in++];
          // Length 0x85 with correction 3 writes seven units, each the name8 byte plus 3 modulo
          // 256 under the high byte.
          for (int n = (length & 0x7F) + 2; n > 0 && out < capacity; n--, out++)
            output[out] = wchar(((name8[out] + correction) & 0xFF) + (high << 8));
        } else {
          for (int n = length + 2; n > 0 && out < capacity; n--, out++) output[out] = name8[out];
        }
        break;
      }
    }
    flags_ = u8(flags_ << 2);
    flag_bits_ -= 2;
  }
  if (out >= capacity) out = capacity - 1;
  output[out] = 0;
}

void read_unicode_name(const u8* field, size_t taken, size_t name_size, char* name8, wchar* wide) {
  size_t k = 0;
  while (k < taken && field[k]) k++;
  // With no zero byte before name_size, the whole field is UTF-8.
  if (k == name_size) {
    utf8_to_wide(reinterpret_cast<const char*>(field), wide, NAME_SIZE);
    char ansi[NAME_SIZE];
    if (to_narrow(wide, ansi, NAME_SIZE)) ansi_to_oem(ansi, name8);
    return;
  }
  size_t encoded_length = taken > k + 1 ? taken - k - 1 : 0;
  PackedNameDecoder decoder;
  decoder.decode(field, field + k + 1, encoded_length, wide, NAME_SIZE);
}
