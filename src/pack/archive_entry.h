// One entry on its way into the archive: what its header says. Shared by
// the writer and its volume splitting.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/format.h"
#include "pack/archive_writer.h"

namespace pack {

struct ArchiveWriter::Entry {
  uint8_t type = zep::BLOCK_FILE;
  uint16_t flags = 0;
  std::vector<uint8_t> name;
  std::vector<uint8_t> service_data;
  uint64_t packed_size = 0;
  uint64_t unpacked_size = 0;
  uint32_t crc = 0;
  uint8_t version = zep::UNPACK_VERSION;
  uint8_t method = zep::METHOD_STORE;
  uint32_t attributes = 0;
  FileTimes times;
  uint8_t salt[zep::SALT_SIZE] = {};
  bool large = false;  // the header carries the 64-bit size fields
};

}  // namespace pack
