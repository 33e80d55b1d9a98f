/*
 * Builds multi-volume archives for tests: split_into_volumes slices one entry's packed data at
 * absolute offsets and wraps each slice as a whole archive of start block, entry block and
 * optional end block. with_stub puts a program stub ahead of a volume. crc_of gives the finished
 * CRC-32 used for the entries.
 */
#include "volume_set.h"

#include "crypt/crc32.h"

namespace {

// Starts from all ones and inverts the result.
uint32_t crc_of(const uint8_t* data, size_t size) { return ~crc32_update(0xFFFFFFFF, data, size); }

}  // namespace

std::vector<Bytes> split_into_volumes(const SplitEntry& entry, const std::vector<size_t>& cuts, uint16_t archive_flags,
                                      bool end_blocks) {
  std::vector<Bytes> volumes;
  size_t start = 0;
  // Runs cuts.size() + 1 times: cuts {100000, 200000} over 250000 bytes give [0,100000),
  // [100000,200000) and [200000,250000); equal cuts give an empty part.
  for (size_t part = 0; part <= cuts.size(); part++) {
    bool last = part == cuts.size();
    size_t end = last ? entry.data.size() : cuts[part];
    RawEntry e;
    e.name = bytes_of(entry.name);
    e.version = entry.version;
    e.method = entry.method;
    e.flags |= entry.extra_flags;
    // Bit 0x0001 marks every part after the first, 0x0002 every part but the last.
    if (part > 0) e.flags |= 0x0001;
    if (!last) e.flags |= 0x0002;
    e.data.assign(entry.data.begin() + long(start), entry.data.begin() + long(end));
    e.unp_size = entry.unp_size ? entry.unp_size : uint32_t(entry.data.size());
    e.crc_given = true;
    // A continuing part's CRC covers only its own slice; the last carries the given file CRC or
    // one over all the data.
    if (!last)
      e.crc = crc_of(e.data.data(), e.data.size());
    else
      e.crc = entry.crc_given ? entry.file_crc : crc_of(entry.data.data(), entry.data.size());
    Bytes volume = archive_start(archive_flags | 0x0001);
    Bytes block = entry_block(e);
    Bytes end_block_bytes = end_block(last ? 0 : 0x0001);
    volume.insert(volume.end(), block.begin(), block.end());
    if (end_blocks) volume.insert(volume.end(), end_block_bytes.begin(), end_block_bytes.end());
    volumes.push_back(volume);
    start = end;
  }
  return volumes;
}

Bytes with_stub(const Bytes& volume) {
  Bytes out = {'M', 'Z'};
  // 'MZ' then 0x90 filler up to 4096 bytes, so the archive starts at offset 4096.
  out.resize(4096, 0x90);
  out.insert(out.end(), volume.begin(), volume.end());
  return out;
}
