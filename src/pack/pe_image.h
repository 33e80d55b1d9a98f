// A 32-bit Windows program file as zep sees it when it builds an installer:
// its headers and sections, the data directories, and the file checksum.
// Only what the installer stub needs is supported: PE32 images for i386.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pack {

// Little-endian fields of a byte string; the caller checks the bounds.
inline uint16_t get16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }
inline uint32_t get32(const std::string& b, size_t at) {
  return uint32_t(get16(b, at)) | uint32_t(get16(b, at + 2)) << 16;
}
inline void put16(std::string& b, size_t at, uint32_t v) {
  b[at] = char(v & 0xFF);
  b[at + 1] = char(v >> 8 & 0xFF);
}
inline void put32(std::string& b, size_t at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

enum : int { DIRECTORY_RESOURCE = 2, DIRECTORY_SECURITY = 4, DIRECTORY_BASE_RELOCATION = 5 };
enum : uint16_t { MACHINE_I386 = 0x14C, SUBSYSTEM_WINDOWS_GUI = 2 };

struct PeSection {
  std::string name;
  uint32_t virtual_size, virtual_address, raw_size, raw_offset;
  size_t header_at;  // where its header is in the file
};

class PeImage {
 public:
  // False with a reason when bytes is not a well-formed PE32 i386 image.
  bool parse(const std::string& bytes, std::string& error);

  uint16_t subsystem() const { return get16(*bytes_, optional_at_ + 68); }
  uint32_t directory_rva(int index) const;
  uint32_t directory_size(int index) const;
  const std::vector<PeSection>& sections() const { return sections_; }
  // The section holding rva, or null.
  const PeSection* section_at(uint32_t rva) const;
  // The file offset of size bytes at rva inside one section's raw data, or 0.
  size_t offset_of(uint32_t rva, uint32_t size) const;
  // Where the last section's raw data ends: anything past it is appended data.
  uint64_t end_of_image() const;

  // Puts data in place of section index's raw data, at the same address;
  // the sections behind it, which may only be the base relocations, move up.
  // The headers follow; the image is parsed anew from the result.
  bool replace_section(std::string& bytes, size_t index, const std::string& data, std::string& error);
  void set_directory(std::string& bytes, int index, uint32_t rva, uint32_t size) const;
  // Recomputes the checksum field over the whole of bytes.
  void update_checksum(std::string& bytes) const;

 private:
  const std::string* bytes_ = nullptr;
  size_t optional_at_ = 0;
  uint32_t section_alignment_ = 0, file_alignment_ = 0, directory_count_ = 0;
  std::vector<PeSection> sections_;
};

// The checksum of the optional header over a whole file, taken in pieces of
// any size; the checksum field itself (at checksum_at) counts as zero.
class PeChecksum {
 public:
  explicit PeChecksum(uint64_t checksum_at) : checksum_at_(checksum_at) {}
  void add(const void* data, size_t size);
  uint32_t finish() const;

 private:
  uint64_t checksum_at_, offset_ = 0, sum_ = 0;
  int pending_ = -1;  // the low byte of a word cut between pieces
};
uint32_t pe_checksum(const std::string& bytes, size_t checksum_at);
// Where a PE file that parses keeps its checksum.
uint64_t pe_checksum_offset(const std::string& bytes);

}  // namespace pack
