/*
 * Rewrites a resource list in place: replace_icon_group checks an .ico file's header and
 * directory, drops the old icon group and the images it names, then adds one icon resource per
 * image and a new group that points at them. replace_bitmap checks the BMP headers and stores the
 * picture without its 14-byte file header. Each keeps the language of the resource it replaces and
 * reports failure through error.
 */
#include "pack/icon_resources.h"

#include <algorithm>

#include "pack/pe_image.h"

namespace pack {

namespace {

// ICONDIR: reserved, type 1, count; then 16-byte entries in a file and
// 14-byte entries, ending in the image's resource id, in a group.
constexpr size_t ICON_HEADER = 6, FILE_ENTRY = 16, GROUP_ENTRY = 14;

bool fail(std::string& error, const std::string& reason) {
  error = reason;
  return false;
}

// The language of the resource being replaced, or US English for a new one.
uint16_t language_of(const std::vector<Resource>& list, uint16_t type, uint16_t name) {
  const Resource* r = find_resource(list, type, name);
  return r ? r->language : 0x409;
}

void remove_resource(std::vector<Resource>& list, uint16_t type, uint16_t name) {
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const Resource& r) {
                              return r.type == ResourceKey{type, {}} && r.name == ResourceKey{name, {}};
                            }),
             list.end());
}

}  // namespace

bool replace_icon_group(std::vector<Resource>& resources, uint16_t group_id, const std::string& ico,
                        std::string& error) {
  if (ico.size() < ICON_HEADER || get16(ico, 0) != 0 || get16(ico, 2) != 1 || get16(ico, 4) == 0)
    return fail(error, "not an icon file");
  size_t count = get16(ico, 4);
  // Dividing avoids overflow: a 38-byte file leaves 32 bytes, room for 2 entries, so any count
  // above 2 is refused.
  if ((ico.size() - ICON_HEADER) / FILE_ENTRY < count) return fail(error, "the icon file is cut short");
  uint16_t language = language_of(resources, RT_GROUP_ICON_ID, group_id);

  // The images of the old group go with it.
  if (const Resource* old = find_resource(resources, RT_GROUP_ICON_ID, group_id)) {
    // A copy, because remove_resource erases from the vector and would leave old pointing at moved
    // elements.
    std::string group = old->data;
    for (size_t i = 0; group.size() >= ICON_HEADER && i < get16(group, 4); i++) {
      size_t at = ICON_HEADER + i * GROUP_ENTRY;
      // A group whose data is shorter than its count claims stops at its last whole entry.
      if (at + GROUP_ENTRY > group.size()) break;
      remove_resource(resources, RT_ICON_ID, get16(group, at + 12));
    }
    remove_resource(resources, RT_GROUP_ICON_ID, group_id);
  }
  uint16_t next_id = 1;
  // Only numerically named icons count toward next_id; with icons 1, 2 and 5 present, new images
  // start at 6.
  for (const Resource& r : resources)
    if (r.type == ResourceKey{RT_ICON_ID, {}} && r.name.text.empty())
      next_id = std::max<uint16_t>(next_id, r.name.id + 1);
  // Refuses a set whose last new id, next_id + count - 1, would reach 0xFFFF.
  if (next_id + count > 0xFFFF) return fail(error, "too many icon images");

  // The group keeps the file's 6-byte header, count included, so its entry count matches the
  // images added below.
  Resource group{{RT_GROUP_ICON_ID, {}}, {group_id, {}}, language, 0, ico.substr(0, ICON_HEADER)};
  for (size_t i = 0; i < count; i++) {
    size_t entry = ICON_HEADER + i * FILE_ENTRY;
    uint32_t size = get32(ico, entry + 8), offset = get32(ico, entry + 12);
    // Testing offset first keeps ico.size() - offset from wrapping around.
    if (size == 0 || offset > ico.size() || ico.size() - offset < size)
      return fail(error, "an image of the icon file lies outside it");
    uint16_t id = uint16_t(next_id + i);
    resources.push_back({{RT_ICON_ID, {}}, {id, {}}, language, 0, ico.substr(offset, size)});
    // A group entry is the file entry's first 12 bytes, without its offset, then the image's id in
    // two bytes, low byte first.
    group.data += ico.substr(entry, 12);
    group.data += char(id & 0xFF);
    group.data += char(id >> 8);
  }
  resources.push_back(group);
  return true;
}

bool replace_bitmap(std::vector<Resource>& resources, uint16_t bitmap_id, const std::string& bmp, std::string& error) {
  constexpr size_t FILE_HEADER = 14, INFO_HEADER = 40;
  if (bmp.size() < FILE_HEADER + INFO_HEADER || bmp[0] != 'B' || bmp[1] != 'M') return fail(error, "not a BMP picture");
  uint32_t header_size = get32(bmp, FILE_HEADER);
  // The info header's size must be at least 40 bytes and fit in what follows the file header.
  if (header_size < INFO_HEADER || header_size > bmp.size() - FILE_HEADER)
    return fail(error, "not a Windows BMP picture");
  uint16_t language = language_of(resources, RT_BITMAP_ID, bitmap_id);
  remove_resource(resources, RT_BITMAP_ID, bitmap_id);
  resources.push_back({{RT_BITMAP_ID, {}}, {bitmap_id, {}}, language, 0, bmp.substr(FILE_HEADER)});
  return true;
}

}  // namespace pack
