// The version resource of a program (what Windows shows on its Properties
// page): read as a tree of keyed blocks, its texts changed, written back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pack {

// One block: a key, a value (text when is_text) and the blocks inside it.
struct VersionBlock {
  std::u16string key;
  bool is_text = false;
  std::string value;  // raw bytes; UTF-16 with its terminator for a text
  std::vector<VersionBlock> children;
};

// False when data is not a well-formed version resource.
bool parse_version(const std::string& data, VersionBlock& root);
std::string build_version(const VersionBlock& root);

// The text of key in the first string table, or "" when there is none.
std::u16string version_text(const VersionBlock& root, const std::u16string& key);
// Sets key in the first string table (made when missing). FileVersion and
// ProductVersion also set the fixed numbers, from up to four leading
// numbers; false with a reason when they do not start with one.
bool set_version_text(VersionBlock& root, const std::u16string& key, const std::u16string& text, std::string& error);

}  // namespace pack
