// What zep list shows of an archive, read once and then printed as a table
// or as JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ListedRecord {
  std::string kind;  // "stream" or "security"
  std::string name;  // the stream's name; empty for a security descriptor
  uint64_t size = 0;
};

struct ListedEntry {
  std::string name;      // with / separators
  std::string modified;  // "YYYY-MM-DD hh:mm:ss", local time as stored
  std::string method;    // "folder", "store", "lz-1" ... "lz-5"
  uint64_t size = 0, packed = 0;
  uint32_t crc = 0, attributes = 0;
  bool folder = false, encrypted = false, solid = false;
  unsigned first_volume = 1, last_volume = 1;
  std::vector<ListedRecord> records;
};

struct Listing {
  std::string archive;
  bool installer = false;  // behind a stub: the comment is the installer's script
  bool has_comment = false;
  std::string comment;
  std::vector<ListedEntry> entries;
  unsigned volumes = 1;
};

void print_json(const Listing& listing);
