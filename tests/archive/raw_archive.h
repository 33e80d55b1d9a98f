// Archive bytes built field by field, so tests can make any header, valid
// or not, and open the result with the reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct RawEntry {
  uint8_t type = 0x74;
  uint16_t flags = 0x8000;
  uint32_t unp_size = 0;  // defaults to data.size() when data is set and this is 0
  uint8_t host = 2;
  uint32_t crc = 0;  // computed from data unless crc_given
  bool crc_given = false;
  uint32_t dos_time = 0x5A8C5A20;  // 2025-04-12 11:17:00
  uint8_t version = 29;
  uint8_t method = 0x30;
  uint32_t attributes = 0x20;
  uint32_t pack_high = 0, unp_high = 0;  // written with flag 0x0100
  Bytes name;
  Bytes tail;  // service data, salt and extended time, in header order
  Bytes data;
  bool break_header_crc = false;
};

Bytes bytes_of(const std::string& text);
void put2(Bytes& out, uint16_t value);
void put4(Bytes& out, uint32_t value);

// Signature and archive header; encrypt_version < 0 leaves the byte out.
Bytes archive_start(uint16_t flags = 0, bool break_crc = false, int encrypt_version = -1);
Bytes entry_block(const RawEntry& entry);
Bytes end_block(uint16_t flags = 0);
Bytes stored_file(const std::string& name, const std::string& content);
Bytes folder(const std::string& name);
Bytes archive_of(const std::vector<Bytes>& blocks);
