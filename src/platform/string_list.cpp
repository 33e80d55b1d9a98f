/*
 * Stores each added text, and its UTF-16 twin, terminated in two flat buffers. A pair of offsets
 * per entry lets get_next walk them in order.
 */
#include "platform/string_list.h"

#include "platform/text.h"

void StringList::add(const char* text, const wchar* wide) {
  // The offsets are taken before appending, so they point at the new entry's first character.
  offsets_.push(u32(chars_.size()));
  offsets_.push(u32(wide_chars_.size()));
  chars_.append(reinterpret_cast<const u8*>(text), strlen(text) + 1);
  // A missing twin is stored as empty text, so every entry has both offsets.
  if (!wide) wide = u"";
  wide_chars_.append(wide, wide_length(wide) + 1);
}

bool StringList::get_next(const char** text, const wchar** wide) {
  if (position_ >= count()) return false;
  *text = reinterpret_cast<const char*>(chars_.data() + offsets_[2 * position_]);
  if (wide) *wide = wide_chars_.data() + offsets_[2 * position_ + 1];
  position_++;
  return true;
}

void StringList::reset() {
  chars_.reset();
  wide_chars_.reset();
  offsets_.reset();
  position_ = 0;
}
