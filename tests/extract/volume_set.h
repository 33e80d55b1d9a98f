// Volume sets built part by part, as an independent writer would lay them
// out: each volume a whole archive, a split entry's header repeated in every
// volume with the size of the part there.
#pragma once

#include <string>
#include <vector>

#include "../archive/raw_archive.h"

struct SplitEntry {
  std::string name;
  Bytes data;             // the packed data of the whole entry
  uint32_t unp_size = 0;  // defaults to data.size()
  uint32_t file_crc = 0;  // the unpacked data's CRC; computed from data for stored entries
  bool crc_given = false;
  uint8_t version = 29;
  uint8_t method = 0x30;
  uint16_t extra_flags = 0;
};

// The volumes of a set holding one entry whose packed data is cut after
// each of the given sizes; the last part takes what is left. Each part that
// continues carries its packed data's CRC, the last the entry's CRC.
// Without end_blocks the volumes end after the entry's data.
std::vector<Bytes> split_into_volumes(const SplitEntry& entry, const std::vector<size_t>& cuts, uint16_t archive_flags,
                                      bool end_blocks = true);

// A program stub in front of the first volume, as in an installer.
Bytes with_stub(const Bytes& volume);
