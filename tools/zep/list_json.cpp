// zep list --json: the listing with stable keys, for scripts.
#include <cstdio>

#include "listing.h"

namespace {

// Length of the well-formed UTF-8 character at text[at]; 0 when it is not one.
size_t utf8_length(const std::string& text, size_t at) {
  // The byte is read unsigned so that lead bytes of 0x80 and above compare as large values and not
  // as negative ones.
  unsigned char first = static_cast<unsigned char>(text[at]);
  // The lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx
  // four. A continuation byte or 0xF8 and above gives 0. For example, 0xC3 >> 5 is 6, so the
  // length is 2.
  size_t length = first < 0x80 ? 1 : (first >> 5) == 6 ? 2 : (first >> 4) == 14 ? 3 : (first >> 3) == 30 ? 4 : 0;
  // A sequence cut off by the end of the text counts as not UTF-8.
  if (length == 0 || at + length > text.size()) return 0;
  // Every byte after the lead must have the form 10xxxxxx.
  for (size_t i = 1; i < length; i++)
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  return length;
}

// A JSON string; bytes that are not UTF-8 (an OEM comment) are taken as Latin-1.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (size_t at = 0; at < text.size(); at++) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    size_t length = utf8_length(text, at);
    // A multi-byte character is copied whole. at is moved to its last byte so that the loop's
    // increment lands after it.
    if (c >= 0x80 && length > 1) {
      out += text.substr(at, length);
      at += length - 1;
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c >= 0x80 || c < 0x20) {
      char escape[8];
      // c is at most 0xFF, so the result is always six characters and fits the buffer with its
      // terminator.
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

const char* boolean(bool value) { return value ? "true" : "false"; }

// last leaves off the trailing comma, so the entries array stays valid JSON.
void print_entry(const ListedEntry& e, bool last) {
  // The temporaries from quoted() live until the end of the full expression, so their c_str()
  // pointers stay valid during the call. The crc goes out as eight uppercase hex digits inside a
  // string, for example 0x1a2b gives "00001A2B".
  std::printf(
      "    {\"name\": %s, \"folder\": %s, \"size\": %llu, \"packed_size\": %llu, \"modified\": %s, "
      "\"attributes\": %u, \"method\": %s, \"encrypted\": %s, \"solid\": %s, \"crc32\": \"%08X\", "
      "\"first_volume\": %u, \"last_volume\": %u, \"records\": [",
      quoted(e.name).c_str(), boolean(e.folder), static_cast<unsigned long long>(e.size),
      static_cast<unsigned long long>(e.packed), quoted(e.modified).c_str(), e.attributes, quoted(e.method).c_str(),
      boolean(e.encrypted), boolean(e.solid), e.crc, e.first_volume, e.last_volume);
  // Each record except the first is preceded by ", ".
  for (size_t i = 0; i < e.records.size(); i++)
    std::printf("%s{\"kind\": %s, \"name\": %s, \"size\": %llu}", i ? ", " : "", quoted(e.records[i].kind).c_str(),
                quoted(e.records[i].name).c_str(), static_cast<unsigned long long>(e.records[i].size));
  std::printf("]}%s\n", last ? "" : ",");
}

}  // namespace

void print_json(const Listing& listing) {
  // Sizes are summed in 64 bits. Each entry counts once, either as a folder or as a file.
  unsigned long long size = 0, packed = 0;
  unsigned files = 0, folders = 0;
  for (const ListedEntry& e : listing.entries) {
    size += e.size;
    packed += e.packed;
    (e.folder ? folders : files)++;
  }
  std::printf("{\n  \"archive\": %s,\n  \"installer\": %s,\n  \"volumes\": %u,\n  \"comment\": %s,\n",
              quoted(listing.archive).c_str(), boolean(listing.installer), listing.volumes,
              listing.has_comment ? quoted(listing.comment).c_str() : "null");
  std::printf("  \"entries\": [\n");
  // Only the final entry has i + 1 equal to the size, so only it gets no comma. An empty listing
  // prints an empty array.
  for (size_t i = 0; i < listing.entries.size(); i++) print_entry(listing.entries[i], i + 1 == listing.entries.size());
  std::printf("  ],\n  \"totals\": {\"files\": %u, \"folders\": %u, \"size\": %llu, \"packed_size\": %llu}\n}\n", files,
              folders, size, packed);
}
