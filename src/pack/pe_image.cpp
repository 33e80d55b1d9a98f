/*
 * Reads and rewrites 32-bit x86 PE images held in a string. parse checks the headers, records
 * where the optional header lies and copies the section table; the other reading methods go
 * through a pointer to that string. replace_section swaps one section's bytes, moves a
 * base-relocation section behind it, updates the headers, re-parses, and ends with
 * update_checksum, whose PeChecksum pass reads the checksum field as zero.
 */
#include "pack/pe_image.h"

#include <algorithm>

namespace pack {

namespace {

constexpr size_t SECTION_HEADER_SIZE = 40;
constexpr uint16_t PE32_MAGIC = 0x10B;
// Optional header fields of a PE32 image.
enum : size_t {
  OPT_INITIALIZED_DATA = 8,
  OPT_SECTION_ALIGNMENT = 32,
  OPT_FILE_ALIGNMENT = 36,
  OPT_SIZE_OF_IMAGE = 56,
  OPT_CHECKSUM = 64,
  OPT_DIRECTORY_COUNT = 92,
  OPT_DIRECTORIES = 96,
};

// Rounds up to a multiple: align_up(0x1234, 0x200) is 0x1400.
uint32_t align_up(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

bool fail(std::string& error, const char* reason) {
  error = reason;
  return false;
}

}  // namespace

bool PeImage::parse(const std::string& b, std::string& error) {
  bytes_ = &b;
  sections_.clear();
  if (b.size() < 64 || b[0] != 'M' || b[1] != 'Z') return fail(error, "not a Windows program");
  size_t pe = get32(b, 0x3C);
  // e_lfanew at 0x3C must leave room for the signature, the 20-byte COFF header and the optional
  // header up to its directories.
  if (pe > b.size() || b.size() - pe < 24 + OPT_DIRECTORIES || b.compare(pe, 4, std::string("PE\0\0", 4)) != 0)
    return fail(error, "not a Windows program");
  optional_at_ = pe + 24;
  if (get16(b, pe + 4) != MACHINE_I386 || get16(b, optional_at_) != PE32_MAGIC)
    return fail(error, "not a 32-bit x86 Windows program");
  size_t optional_size = get16(b, pe + 20);
  directory_count_ = get32(b, optional_at_ + OPT_DIRECTORY_COUNT);
  // At most 16 directories of 8 bytes each, all inside the declared optional header.
  if (directory_count_ > 16 || optional_size < OPT_DIRECTORIES + 8 * directory_count_)
    return fail(error, "damaged program headers");
  section_alignment_ = get32(b, optional_at_ + OPT_SECTION_ALIGNMENT);
  file_alignment_ = get32(b, optional_at_ + OPT_FILE_ALIGNMENT);
  // Zero alignments would divide by zero in align_up.
  if (file_alignment_ == 0 || section_alignment_ == 0) return fail(error, "damaged program headers");
  size_t count = get16(b, pe + 6);
  size_t at = optional_at_ + optional_size;
  // Dividing instead of multiplying count by 40 keeps the bound from overflowing.
  if (at > b.size() || (b.size() - at) / SECTION_HEADER_SIZE < count) return fail(error, "damaged section table");
  for (size_t i = 0; i < count; i++, at += SECTION_HEADER_SIZE) {
    // Section header fields: name up to its first zero byte, virtual size, virtual address, raw
    // size and raw offset, plus where the header lies for later rewrites.
    PeSection s{b.substr(at, 8).c_str(), get32(b, at + 8), get32(b, at + 12), get32(b, at + 16), get32(b, at + 20), at};
    if (s.raw_size != 0 && (s.raw_offset > b.size() || b.size() - s.raw_offset < s.raw_size))
      return fail(error, "a section lies outside the file");
    sections_.push_back(s);
  }
  return true;
}

uint32_t PeImage::directory_rva(int index) const {
  return uint32_t(index) < directory_count_ ? get32(*bytes_, optional_at_ + OPT_DIRECTORIES + 8 * index) : 0;
}

uint32_t PeImage::directory_size(int index) const {
  return uint32_t(index) < directory_count_ ? get32(*bytes_, optional_at_ + OPT_DIRECTORIES + 8 * index + 4) : 0;
}

const PeSection* PeImage::section_at(uint32_t rva) const {
  for (const PeSection& s : sections_)
    if (rva >= s.virtual_address && rva - s.virtual_address < std::max(s.virtual_size, s.raw_size)) return &s;
  return nullptr;
}

size_t PeImage::offset_of(uint32_t rva, uint32_t size) const {
  const PeSection* s = section_at(rva);
  if (!s) return 0;
  uint32_t inside = rva - s->virtual_address;
  // 0 stands for no file bytes behind the whole range [rva, rva + size).
  if (inside > s->raw_size || s->raw_size - inside < size) return 0;
  return size_t(s->raw_offset) + inside;
}

uint64_t PeImage::end_of_image() const {
  uint64_t end = get32(*bytes_, optional_at_ + 60);  // the headers at least
  for (const PeSection& s : sections_)
    if (s.raw_size) end = std::max(end, uint64_t(s.raw_offset) + s.raw_size);
  return end;
}

bool PeImage::replace_section(std::string& b, size_t index, const std::string& data, std::string& error) {
  const PeSection old = sections_[index];
  // Only the base relocations may follow, back to back: nothing in the image
  // refers to where they lie but their directory entry, so they can move.
  uint64_t end = uint64_t(old.raw_offset) + old.raw_size;
  for (size_t i = index + 1; i < sections_.size(); i++) {
    const PeSection& s = sections_[i];
    if (s.virtual_address != directory_rva(DIRECTORY_BASE_RELOCATION) || s.raw_offset != end)
      return fail(error, "the resources are not the program's last section");
    end += s.raw_size;
  }
  if (end != end_of_image()) return fail(error, "the sections are not laid out in order");

  uint32_t new_raw = align_up(uint32_t(data.size()), file_alignment_);
  uint32_t old_span = align_up(std::max(old.virtual_size, old.raw_size), section_alignment_);
  // An empty section still takes one alignment unit of address space.
  uint32_t new_span = align_up(std::max(uint32_t(data.size()), 1u), section_alignment_);
  // Shrinking wraps: raw sizes 0x3000 to 0x2200 give 0xFFFFF200, and adding it to later offsets
  // subtracts 0xE00.
  uint32_t raw_shift = new_raw - old.raw_size, rva_shift = new_span - old_span;  // modulo 2^32

  std::string behind = b.substr(old.raw_offset + old.raw_size);
  // The section becomes data padded with zeros to new_raw, and everything behind the old section
  // follows it.
  b = b.substr(0, old.raw_offset) + data + std::string(new_raw - data.size(), '\0') + behind;
  put32(b, old.header_at + 8, uint32_t(data.size()));
  put32(b, old.header_at + 16, new_raw);
  for (size_t i = index + 1; i < sections_.size(); i++) {
    put32(b, sections_[i].header_at + 12, sections_[i].virtual_address + rva_shift);
    put32(b, sections_[i].header_at + 20, sections_[i].raw_offset + raw_shift);
  }
  size_t relocations = optional_at_ + OPT_DIRECTORIES + 8 * DIRECTORY_BASE_RELOCATION;
  // The relocation directory's address moves only when a relocation section follows.
  if (index + 1 < sections_.size()) put32(b, relocations, get32(b, relocations) + rva_shift);
  put32(b, optional_at_ + OPT_INITIALIZED_DATA, get32(b, optional_at_ + OPT_INITIALIZED_DATA) + raw_shift);
  if (!parse(b, error)) return false;
  uint32_t image_size = 0;
  for (const PeSection& s : sections_)
    image_size = std::max(image_size, s.virtual_address + align_up(std::max(s.virtual_size, 1u), section_alignment_));
  put32(b, optional_at_ + OPT_SIZE_OF_IMAGE, image_size);
  update_checksum(b);
  return true;
}

void PeImage::set_directory(std::string& b, int index, uint32_t rva, uint32_t size) const {
  put32(b, optional_at_ + OPT_DIRECTORIES + 8 * index, rva);
  put32(b, optional_at_ + OPT_DIRECTORIES + 8 * index + 4, size);
}

void PeImage::update_checksum(std::string& b) const {
  put32(b, optional_at_ + OPT_CHECKSUM, pe_checksum(b, optional_at_ + OPT_CHECKSUM));
}

void PeChecksum::add(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; i++, offset_++) {
    // Bytes of the 4-byte checksum field count as zero; offsets before it wrap to large values in
    // the unsigned difference.
    uint32_t byte = offset_ - checksum_at_ < 4 ? 0 : p[i];
    // Bytes pair up into little-endian 16-bit words, an odd byte waiting in pending_ across calls.
    if (pending_ < 0) {
      pending_ = int(byte);
      continue;
    }
    sum_ += uint32_t(pending_) | byte << 8;
    // Folds the carry back in: 0x1FFFE becomes 0xFFFF.
    sum_ = (sum_ & 0xFFFF) + (sum_ >> 16);
    pending_ = -1;
  }
}

uint32_t PeChecksum::finish() const {
  uint64_t sum = sum_ + (pending_ >= 0 ? uint32_t(pending_) : 0);
  sum = (sum & 0xFFFF) + (sum >> 16);
  sum = (sum & 0xFFFF) + (sum >> 16);
  // A trailing odd byte counts as a word of its own; after two folds the number of bytes added is
  // summed in.
  return uint32_t(sum + offset_);
}

uint32_t pe_checksum(const std::string& b, size_t checksum_at) {
  PeChecksum sum(checksum_at);
  sum.add(b.data(), b.size());
  return sum.finish();
}

// Finds the checksum field from e_lfanew alone, without parsing: the signature and COFF header
// take 24 bytes.
uint64_t pe_checksum_offset(const std::string& bytes) { return uint64_t(get32(bytes, 0x3C)) + 24 + OPT_CHECKSUM; }

}  // namespace pack
