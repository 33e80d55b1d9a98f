// The resources of a Windows program: reading its resource tree into a flat
// list and writing a list back as a new resource section.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pack {

enum : uint16_t { RT_ICON_ID = 3, RT_BITMAP_ID = 2, RT_GROUP_ICON_ID = 14, RT_VERSION_ID = 16, RT_MANIFEST_ID = 24 };

// A type or a name: a number, or a text when text is not empty.
struct ResourceKey {
  uint16_t id = 0;
  std::u16string text;
  bool operator==(const ResourceKey& o) const { return id == o.id && text == o.text; }
};
// Texts first, ordered case-insensitively, then numbers, as Windows searches them.
bool key_before(const ResourceKey& a, const ResourceKey& b);

struct Resource {
  ResourceKey type, name;
  uint16_t language = 0;
  uint32_t code_page = 0;
  std::string data;
};

// The resources of a PE image, in tree order; false with a reason when the
// tree is damaged. An image without resources gives an empty list.
bool read_resources(const std::string& image, std::vector<Resource>& out, std::string& error);
// Replaces the resource section of a PE image with one holding resources;
// the headers and the checksum follow.
bool write_resources(std::string& image, const std::vector<Resource>& resources, std::string& error);

// The resource of a type and name (any language), or null.
const Resource* find_resource(const std::vector<Resource>& list, uint16_t type, uint16_t name);

}  // namespace pack
