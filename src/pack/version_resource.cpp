/*
 * Reads a version resource into a tree of VersionBlock nodes, edits its strings, and writes the
 * tree back as bytes. parse_version fills the tree through the recursive parse_block. version_text
 * and set_version_text work on the first string table under StringFileInfo. build_version lays the
 * tree out again through build_block. Each node keeps its key as UTF-16 and its value as raw
 * bytes, which build_block copies back unchanged. Setting FileVersion or ProductVersion also
 * rewrites the matching numbers in the root's fixed value.
 */
#include "pack/version_resource.h"

#include "pack/pe_image.h"

namespace pack {

namespace {

constexpr size_t BLOCK_HEADER = 6;  // length, value length, type
constexpr uint32_t FIXED_SIGNATURE = 0xFEEF04BD;
// VS_FIXEDFILEINFO: where the file and product version numbers are.
constexpr size_t FIXED_FILE_VERSION = 8, FIXED_PRODUCT_VERSION = 16, FIXED_SIZE = 52;

size_t align4(size_t n) { return (n + 3) & ~size_t(3); }

// Blocks are aligned to 4 bytes from the start of the resource.
bool parse_block(const std::string& d, size_t at, size_t limit, VersionBlock& block, int depth) {
  // Nesting deeper than four levels below the root, or a header that does not fit, fails the whole
  // parse.
  if (depth > 4 || at + BLOCK_HEADER > limit) return false;
  size_t end = at + get16(d, at);
  size_t value_length = get16(d, at + 2);
  block.is_text = get16(d, at + 4) == 1;
  // A length shorter than the header would put end before the key, and one past limit would let a
  // child overrun its parent.
  if (end > limit || end < at + BLOCK_HEADER) return false;
  size_t p = at + BLOCK_HEADER;
  for (;; p += 2) {
    if (p + 2 > end) return false;
    char16_t c = char16_t(get16(d, p));
    if (c == 0) break;
    block.key += c;
  }
  p = align4(p + 2);
  // A text block counts its value in 16-bit characters and a binary one in bytes, so a text value
  // length of 5 covers 10 bytes.
  size_t value_bytes = block.is_text ? value_length * 2 : value_length;
  if (value_bytes > 0) {
    if (p > end || end - p < value_bytes) return false;
    block.value = d.substr(p, value_bytes);
    p = align4(p + value_bytes);
  }
  while (p < end) {
    block.children.emplace_back();
    if (!parse_block(d, p, end, block.children.back(), depth + 1)) return false;
    // Each child's own length field gives the step to the next child; that length leaves out
    // trailing padding, hence the align4.
    p = align4(p + get16(d, p));
  }
  return true;
}

void build_block(const VersionBlock& block, std::string& out) {
  size_t at = out.size();
  out.append(BLOCK_HEADER, '\0');
  for (char16_t c : block.key) out += char(c & 0xFF), out += char(c >> 8);
  out.append(2, '\0');
  out.resize(align4(out.size()), '\0');
  out += block.value;
  for (const VersionBlock& child : block.children) {
    out.resize(align4(out.size()), '\0');
    build_block(child, out);
  }
  // The length is written last, once key, value and children are in; it covers the padding before
  // each child but none after the last.
  put16(out, at, uint32_t(out.size() - at));
  put16(out, at + 2, uint32_t(block.is_text ? block.value.size() / 2 : block.value.size()));
  put16(out, at + 4, block.is_text ? 1 : 0);
}

VersionBlock* child_named(VersionBlock& parent, const std::u16string& key) {
  for (VersionBlock& child : parent.children)
    if (child.key == key) return &child;
  return nullptr;
}

// The first string table, made (US English, Unicode) when there is none.
VersionBlock& string_table(VersionBlock& root) {
  VersionBlock* info = child_named(root, u"StringFileInfo");
  if (!info) {
    // The new node goes first and is then taken back through front(), so info points into the
    // vector as it is after the insert.
    root.children.insert(root.children.begin(), VersionBlock{u"StringFileInfo", true, "", {}});
    info = &root.children.front();
  }
  if (info->children.empty()) info->children.push_back(VersionBlock{u"040904b0", true, "", {}});
  return info->children.front();
}

// Up to four leading numbers "a.b.c.d", each below 65536, as the fixed field's two words.
bool version_numbers(const std::u16string& text, uint32_t& high, uint32_t& low) {
  uint32_t parts[4] = {0, 0, 0, 0};
  size_t p = 0;
  int count = 0;
  while (count < 4) {
    size_t start = p;
    uint32_t value = 0;
    // Stopping as soon as value passes 0xFFFF keeps it far from overflowing uint32_t, and the
    // check below then rejects it. Text after the numbers is ignored: "1.2 beta" gives the parts
    // 1, 2, 0, 0.
    while (p < text.size() && text[p] >= u'0' && text[p] <= u'9' && value <= 0xFFFF)
      value = value * 10 + uint32_t(text[p++] - u'0');
    if (p == start) break;
    if (value > 0xFFFF) return false;
    parts[count++] = value;
    if (p >= text.size() || text[p] != u'.') break;
    p++;
  }
  if (count == 0) return false;
  high = parts[0] << 16 | parts[1];
  low = parts[2] << 16 | parts[3];
  return true;
}

}  // namespace

bool parse_version(const std::string& data, VersionBlock& root) {
  root = VersionBlock();
  return parse_block(data, 0, data.size(), root, 0) && root.key == u"VS_VERSION_INFO";
}

std::string build_version(const VersionBlock& root) {
  std::string out;
  build_block(root, out);
  return out;
}

std::u16string version_text(const VersionBlock& root, const std::u16string& key) {
  for (const VersionBlock& info : root.children)
    if (info.key == u"StringFileInfo" && !info.children.empty())
      for (const VersionBlock& s : info.children.front().children)
        if (s.key == key) {
          std::u16string text;
          // An odd last byte is dropped, and trailing zero characters (the terminator) are
          // stripped.
          for (size_t i = 0; i + 1 < s.value.size(); i += 2) text += char16_t(get16(s.value, i));
          while (!text.empty() && text.back() == 0) text.pop_back();
          return text;
        }
  // An empty result also stands for a key that is not found.
  return u"";
}

bool set_version_text(VersionBlock& root, const std::u16string& key, const std::u16string& text, std::string& error) {
  bool file = key == u"FileVersion", product = key == u"ProductVersion";
  if (file || product) {
    uint32_t high = 0, low = 0;
    if (!version_numbers(text, high, low)) {
      error = "a version must start with up to four numbers below 65536, as 1.2.3.4";
      return false;
    }
    // Both checks come before any write, so a failing call leaves root unchanged.
    if (root.value.size() < FIXED_SIZE || get32(root.value, 0) != FIXED_SIGNATURE) {
      error = "the program's version resource has no fixed version numbers";
      return false;
    }
    size_t at = file ? FIXED_FILE_VERSION : FIXED_PRODUCT_VERSION;
    put32(root.value, at, high);
    put32(root.value, at + 4, low);
  }
  std::string value;
  for (char16_t c : text) value += char(c & 0xFF), value += char(c >> 8);
  // The stored value ends in a UTF-16 zero terminator, which version_text strips again.
  value.append(2, '\0');
  VersionBlock& table = string_table(root);
  VersionBlock* entry = child_named(table, key);
  if (!entry) {
    table.children.push_back(VersionBlock{key, true, "", {}});
    entry = &table.children.back();
  }
  entry->value = value;
  return true;
}

}  // namespace pack
