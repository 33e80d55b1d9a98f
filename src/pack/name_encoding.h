// The name field of a file header: the 8-bit (OEM) name and, for names that
// are not plain ASCII, a Unicode form — UTF-8 in place of the 8-bit name, or
// the compact encoding behind it, whichever is smaller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pack {

struct EncodedName {
  std::vector<uint8_t> field;  // the header's name bytes
  bool has_unicode = false;    // the entry's Unicode flag
};

// name: UTF-16 with backslash separators.
EncodedName encode_name(const std::u16string& name);

// The compact encoding of wide against the 8-bit name it accompanies.
std::vector<uint8_t> encode_compact_name(const std::string& name8, const std::u16string& wide);

}  // namespace pack
