/*
 * Turns the resource tree of a PE image into a flat list of resources and writes such a list back
 * as a new tree that replaces the resource section. TreeReader walks the three levels (type, name,
 * language) inside the section's raw data and checks every offset against the tree's bounds. For
 * writing, the resources are grouped into nested maps ordered by key_before, and TreeWriter sizes
 * and lays out the tree in one buffer. PeImage then puts that buffer in place of the section, and
 * the resource directory and checksum are updated after it.
 */
#include "pack/pe_resources.h"

#include <algorithm>
#include <map>

#include "pack/pe_image.h"

namespace pack {

namespace {

// In an entry's name field this bit marks the offset of a text key, and in its target field the
// offset of a subdirectory rather than a data entry.
constexpr uint32_t HIGH_BIT = 0x80000000u;
// A directory header keeps its counts of named and numbered entries at bytes 12 and 14; an entry
// holds key and target; a data entry holds rva, size and code page.
constexpr size_t DIRECTORY_SIZE = 16, ENTRY_SIZE = 8, DATA_ENTRY_SIZE = 16;
// Caps the list that read_resources returns.
constexpr size_t MAX_RESOURCES = 65536;

// Folds only ASCII lowercase to uppercase; every other character compares as it is.
char16_t fold(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

// Walks the tree inside the section's raw data, bounded at every step.
class TreeReader {
 public:
  // base is the tree's file offset and size its length; all offsets in the tree are relative to
  // base.
  TreeReader(const std::string& image, const PeImage& pe, size_t base, size_t size)
      : image_(image), pe_(pe), base_(base), size_(size) {}

  // read does not clear out, so on failure out keeps the resources pushed before the damage was
  // found.
  bool read(std::vector<Resource>& out, std::string& error) {
    Resource path;
    if (!walk(0, 0, path, out)) {
      error = "damaged resources";
      return false;
    }
    return true;
  }

 private:
  // Never computes offset + length, so huge values cannot wrap: with size 100, offset 96 and
  // length 8, 100 - 96 = 4 < 8 fails.
  bool inside(uint32_t offset, size_t length) const { return offset <= size_ && size_ - offset >= length; }

  // With the high bit clear, the key is the field's low 16 bits as a number. With it set, the rest
  // is the offset of a count of UTF-16 units followed by the units; a count of 0 is rejected.
  bool key_at(uint32_t field, ResourceKey& key) const {
    key = ResourceKey();
    if (!(field & HIGH_BIT)) {
      key.id = uint16_t(field);
      return true;
    }
    uint32_t at = field & ~HIGH_BIT;
    if (!inside(at, 2)) return false;
    size_t length = get16(image_, base_ + at);
    if (length == 0 || !inside(at + 2, length * 2)) return false;
    for (size_t i = 0; i < length; i++) key.text += char16_t(get16(image_, base_ + at + 2 + 2 * i));
    return true;
  }

  // path carries the type and name chosen at the upper levels, and each data entry copies it into
  // out with its language, code page and data.
  bool walk(uint32_t offset, int depth, Resource& path, std::vector<Resource>& out) {
    if (!inside(offset, DIRECTORY_SIZE)) return false;
    // Named plus numbered entries: counts 2 and 3 give 5 entries, 40 bytes after the 16-byte
    // header.
    size_t count = size_t(get16(image_, base_ + offset + 12)) + get16(image_, base_ + offset + 14);
    if (!inside(offset + DIRECTORY_SIZE, count * ENTRY_SIZE)) return false;
    for (size_t i = 0; i < count; i++) {
      size_t entry = base_ + offset + DIRECTORY_SIZE + i * ENTRY_SIZE;
      uint32_t target = get32(image_, entry + 4);
      ResourceKey key;
      if (!key_at(get32(image_, entry), key)) return false;
      if (depth == 0) path.type = key;
      if (depth == 1) path.name = key;
      bool is_directory = target & HIGH_BIT;
      // Type, name, language: three levels, the last holding data.
      if (is_directory != (depth < 2)) return false;
      // The level check above means recursion goes at most two levels below the root.
      if (is_directory) {
        if (!walk(target & ~HIGH_BIT, depth + 1, path, out)) return false;
        continue;
      }
      // Language keys must be numbers, and the data entry must lie inside the tree.
      if (!key.text.empty() || !inside(target, DATA_ENTRY_SIZE)) return false;
      path.language = key.id;
      uint32_t rva = get32(image_, base_ + target), length = get32(image_, base_ + target + 4);
      // The data's rva is mapped through the section table; 0 means it does not fit inside one
      // section's raw data.
      size_t at = pe_.offset_of(rva, length);
      if (at == 0) return false;
      path.code_page = get32(image_, base_ + target + 8);
      path.data = image_.substr(at, length);
      // Entries may share subdirectories: a bound keeps a crafted tree from multiplying.
      if (out.size() >= MAX_RESOURCES) return false;
      out.push_back(path);
    }
    return true;
  }

  const std::string& image_;
  const PeImage& pe_;
  size_t base_, size_;
};

// Zero-pads up to the next multiple: a 13-byte buffer with alignment 8 becomes 16 bytes.
void pad_to(std::string& b, size_t alignment) { b.resize((b.size() + alignment - 1) / alignment * alignment, '\0'); }

// Lets the maps iterate in key_before order, so named entries come before numbered ones within
// each directory, as take_directory's counts assume.
struct KeyOrder {
  bool operator()(const ResourceKey& a, const ResourceKey& b) const { return key_before(a, b); }
};
using LanguageLevel = std::map<uint16_t, const Resource*>;
using NameLevel = std::map<ResourceKey, LanguageLevel, KeyOrder>;
using TypeLevel = std::map<ResourceKey, NameLevel, KeyOrder>;

// Lays out the section: the directories, then the data entries, the key
// texts and the data, with offsets relative to the section and data
// addresses relative to the image (rva is where the section is loaded).
class TreeWriter {
 public:
  // A first pass sizes each area, then the tree is filled in depth-first order. For one numbered
  // type, name and language: directories = 24 + 24 + 24 = 72, the data entry occupies 72..88,
  // there are no texts, and the data starts at 88.
  std::string build(const TypeLevel& types, uint32_t rva) {
    size_t directories = DIRECTORY_SIZE + types.size() * ENTRY_SIZE, entries = 0, texts = 0;
    // A text key takes its 2-byte count plus 2 bytes per unit; it is counted once per use, since
    // set_entry writes a copy for each use.
    auto count_text = [&](const ResourceKey& k) { texts += k.text.empty() ? 0 : 2 + 2 * k.text.size(); };
    for (const auto& type : types) {
      count_text(type.first);
      directories += DIRECTORY_SIZE + type.second.size() * ENTRY_SIZE;
      for (const auto& name : type.second) {
        count_text(name.first);
        directories += DIRECTORY_SIZE + name.second.size() * ENTRY_SIZE;
        entries += name.second.size();
      }
    }
    next_directory_ = 0;
    next_entry_ = directories;
    next_text_ = directories + entries * DATA_ENTRY_SIZE;
    // Data begins on an 8-byte boundary; add_data pads after each item so every later item does
    // too.
    next_data_ = (next_text_ + texts + 7) / 8 * 8;
    out_.assign(next_data_, '\0');
    rva_ = rva;

    // Directories are taken in the same depth-first order in which the first pass counted them, so
    // next_directory_ ends exactly at the end of the directory area.
    size_t slot = take_directory(types.size(), types) + DIRECTORY_SIZE;
    for (const auto& type : types) {
      size_t names = take_directory(type.second.size(), type.second);
      set_entry(slot, type.first, uint32_t(names) | HIGH_BIT);
      slot += ENTRY_SIZE;
      size_t name_slot = names + DIRECTORY_SIZE;
      for (const auto& name : type.second) {
        size_t languages = take_directory(name.second.size(), name.second);
        set_entry(name_slot, name.first, uint32_t(languages) | HIGH_BIT);
        name_slot += ENTRY_SIZE;
        size_t language_slot = languages + DIRECTORY_SIZE;
        for (const auto& language : name.second) {
          // A target without the high bit is the offset of a data entry.
          set_entry(language_slot, ResourceKey{language.first, {}}, uint32_t(add_data(*language.second)));
          language_slot += ENTRY_SIZE;
        }
      }
    }
    return out_;
  }

 private:
  // Writes the named and numbered counts and reserves the header and its entries; the other header
  // fields stay zero.
  template <class Level>
  size_t take_directory(size_t count, const Level& level) {
    size_t at = next_directory_;
    size_t named = 0;
    for (const auto& item : level) named += key_of(item.first).text.empty() ? 0 : 1;
    put16(out_, at + 12, uint32_t(named));
    put16(out_, at + 14, uint32_t(count - named));
    next_directory_ += DIRECTORY_SIZE + count * ENTRY_SIZE;
    return at;
  }
  // Language maps have plain numbers as keys, which never count as named.
  static ResourceKey key_of(const ResourceKey& k) { return k; }
  static ResourceKey key_of(uint16_t language) { return ResourceKey{language, {}}; }

  // A text key is written to the text area at next_text_, and the entry's name field holds that
  // offset with the high bit set.
  void set_entry(size_t slot, const ResourceKey& key, uint32_t target) {
    uint32_t name = key.id;
    if (!key.text.empty()) {
      name = uint32_t(next_text_) | HIGH_BIT;
      put16(out_, next_text_, uint32_t(key.text.size()));
      for (size_t i = 0; i < key.text.size(); i++) put16(out_, next_text_ + 2 + 2 * i, key.text[i]);
      next_text_ += 2 + 2 * key.text.size();
    }
    put32(out_, slot, name);
    put32(out_, slot + 4, target);
  }

  // The data entry's address is the section's rva plus where the data lands in out_, so the tree
  // must be loaded at the rva given to build.
  size_t add_data(const Resource& r) {
    size_t entry = next_entry_;
    next_entry_ += DATA_ENTRY_SIZE;
    put32(out_, entry, rva_ + uint32_t(out_.size()));
    put32(out_, entry + 4, uint32_t(r.data.size()));
    put32(out_, entry + 8, r.code_page);
    out_ += r.data;
    pad_to(out_, 8);
    return entry;
  }

  std::string out_;
  size_t next_directory_ = 0, next_entry_ = 0, next_text_ = 0, next_data_ = 0;
  uint32_t rva_ = 0;
};

}  // namespace

// Any text sorts before any number, numbers sort by id, and texts sort unit by unit after fold, so
// u"abc" comes before u"ABD".
bool key_before(const ResourceKey& a, const ResourceKey& b) {
  if (a.text.empty() != b.text.empty()) return !a.text.empty();
  if (a.text.empty()) return a.id < b.id;
  return std::lexicographical_compare(a.text.begin(), a.text.end(), b.text.begin(), b.text.end(),
                                      [](char16_t x, char16_t y) { return fold(x) < fold(y); });
}

// An image whose resource directory has rva 0 succeeds with an empty list; a tree that does not
// lie within one section is reported as damaged.
bool read_resources(const std::string& image, std::vector<Resource>& out, std::string& error) {
  out.clear();
  PeImage pe;
  if (!pe.parse(image, error)) return false;
  uint32_t rva = pe.directory_rva(DIRECTORY_RESOURCE), size = pe.directory_size(DIRECTORY_RESOURCE);
  if (rva == 0) return true;
  size_t base = pe.offset_of(rva, size);
  if (base == 0) {
    error = "damaged resources";
    return false;
  }
  return TreeReader(image, pe, base, size).read(out, error);
}

// Resources with the same type, name and language collapse to the last one in the list. The maps
// hold pointers into resources, which must stay unchanged until build returns.
bool write_resources(std::string& image, const std::vector<Resource>& resources, std::string& error) {
  PeImage pe;
  if (!pe.parse(image, error)) return false;
  const PeSection* section = pe.section_at(pe.directory_rva(DIRECTORY_RESOURCE));
  if (!section) {
    error = "the program has no resource section";
    return false;
  }
  TypeLevel types;
  for (const Resource& r : resources) types[r.type][r.name][r.language] = &r;
  // Copied before replace_section, which parses the image anew and rebuilds the section list that
  // section points into.
  uint32_t rva = section->virtual_address;
  std::string data = TreeWriter().build(types, rva);
  if (!pe.replace_section(image, size_t(section - pe.sections().data()), data, error)) return false;
  pe.set_directory(image, DIRECTORY_RESOURCE, rva, uint32_t(data.size()));
  // Comes last, after the section and header changes, because the checksum covers the whole file.
  pe.update_checksum(image);
  return true;
}

// Matches only numbered types and names; with several languages, the first in list order wins.
const Resource* find_resource(const std::vector<Resource>& list, uint16_t type, uint16_t name) {
  for (const Resource& r : list)
    if (r.type.text.empty() && r.type.id == type && r.name.text.empty() && r.name.id == name) return &r;
  return nullptr;
}

}  // namespace pack
