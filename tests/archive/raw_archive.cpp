/*
 * Builds archive bytes by hand so tests can make any header, valid or broken. prefix starts a
 * header with two CRC bytes, a type byte, the flags and a zero size. The callers then append their
 * fields, and finish patches the size and CRC into place. archive_start, entry_block and end_block
 * each return one finished block, stored_file and folder fill a RawEntry for entry_block, and
 * archive_of puts a list of blocks between the start block and the end block. put2 and put4 write
 * every multi-byte field low byte first.
 */
#include "raw_archive.h"

#include "crypt/crc32.h"

namespace {

// The size must be written before the CRC because bytes 5 and 6 fall inside the checked range. The
// CRC covers everything after the two CRC bytes, and only its low 16 bits are kept, complemented.
// Only the low 16 bits of the length are stored. break_crc XORs in a nonzero mask, so the stored
// value then never matches.
void finish(Bytes& block, bool break_crc) {
  block[5] = uint8_t(block.size());
  block[6] = uint8_t(block.size() >> 8);
  uint16_t crc = uint16_t(~crc32_update(0xFFFFFFFF, block.data() + 2, block.size() - 2));
  if (break_crc) crc ^= 0x5555;
  block[0] = uint8_t(crc);
  block[1] = uint8_t(crc >> 8);
}

// Layout: CRC placeholder at offsets 0 and 1, type at 2, flags at 3 and 4, size placeholder at 5
// and 6.
Bytes prefix(uint8_t type, uint16_t flags) {
  Bytes b = {0, 0, type};
  put2(b, flags);
  put2(b, 0);
  return b;
}

}  // namespace

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

void put2(Bytes& out, uint16_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

void put4(Bytes& out, uint32_t value) {
  put2(out, uint16_t(value));
  put2(out, uint16_t(value >> 16));
}

Bytes archive_start(uint16_t flags, bool break_crc, int encrypt_version) {
  Bytes out = {'Z', 'e', 'p', '!', 0x1A, 0x07, 0x00};
  Bytes head = prefix(0x73, flags);
  put2(head, 0);
  put4(head, 0);
  // A negative version leaves the byte out, so the header is one byte shorter and finish records
  // the smaller size.
  if (encrypt_version >= 0) head.push_back(uint8_t(encrypt_version));
  finish(head, break_crc);
  out.insert(out.end(), head.begin(), head.end());
  return out;
}

Bytes entry_block(const RawEntry& e) {
  Bytes b = prefix(e.type, e.flags);
  // A zero unp_size falls back to the data length.
  uint32_t unp = e.unp_size ? e.unp_size : uint32_t(e.data.size());
  uint32_t crc = e.crc_given ? e.crc : ~crc32_update(0xFFFFFFFF, e.data.data(), e.data.size());
  put4(b, uint32_t(e.data.size()));
  put4(b, unp);
  b.push_back(e.host);
  put4(b, crc);
  put4(b, e.dos_time);
  b.push_back(e.version);
  b.push_back(e.method);
  put2(b, uint16_t(e.name.size()));
  put4(b, e.attributes);
  // The two high size words are written only when flag 0x0100 is set, and they go between the
  // attributes and the name.
  if (e.flags & 0x0100) {
    put4(b, e.pack_high);
    put4(b, e.unp_high);
  }
  b.insert(b.end(), e.name.begin(), e.name.end());
  b.insert(b.end(), e.tail.begin(), e.tail.end());
  // The CRC and the size cover the name and the tail but not the data. The data is appended after
  // finish, so the header size excludes it.
  finish(b, e.break_header_crc);
  b.insert(b.end(), e.data.begin(), e.data.end());
  return b;
}

Bytes end_block(uint16_t flags) {
  Bytes b = prefix(0x7B, flags);
  finish(b, false);
  return b;
}

Bytes stored_file(const std::string& name, const std::string& content) {
  RawEntry e;
  e.name = bytes_of(name);
  e.data = bytes_of(content);
  return entry_block(e);
}

Bytes folder(const std::string& name) {
  RawEntry e;
  e.flags |= 0x00E0;
  e.version = 20;
  e.attributes = 0x10;
  e.name = bytes_of(name);
  return entry_block(e);
}

// Example: archive_of({stored_file("a", "x")}) gives the signature and archive header, then one
// entry header followed by the byte 'x', then the end block.
Bytes archive_of(const std::vector<Bytes>& blocks) {
  Bytes out = archive_start();
  for (const Bytes& b : blocks) out.insert(out.end(), b.begin(), b.end());
  Bytes end = end_block();
  out.insert(out.end(), end.begin(), end.end());
  return out;
}
