// Writes a ZEP archive: signature, archive header, an optional comment record,
// file and folder entries, and the end-of-archive block.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pack/stream_encoder.h"

class File;

namespace pack {

class ByteSource;

struct WriterOptions {
  int level = 3;  // 0 stores, 1 (fastest) to 5 (best) compress
  bool solid = false;
  // LZ or PPMd blocks; AUTO tries PPMd at the normal and best levels only.
  Method method = Method::AUTO;
  uint32_t ppm_order = 0;      // 0: the level's default
  uint32_t ppm_memory_mb = 0;  // 0: the level's default
  bool store_creation_time = false;
  bool store_access_time = false;
  // With a password file data is encrypted; with encrypt_headers the block
  // headers (names, sizes, the comment) too.
  std::string password;
  bool encrypt_headers = false;
  // Version 29 keys (the password's own bytes take part in hashing) instead
  // of version 36, for readers that know only the older derivation.
  bool legacy_key_derivation = false;
  ~WriterOptions();
};

// FILETIME values (100 ns since 1601 UTC); 0 means absent.
struct FileTimes {
  uint64_t modified = 0;
  uint64_t created = 0;
  uint64_t accessed = 0;
};

// What happened to one entry, for the caller's report.
struct EntryResult {
  uint64_t unpacked_size = 0;
  uint64_t packed_size = 0;
  uint8_t method = 0;
};

class ArchiveWriter {
 public:
  // Writes the signature and the archive header at the file's position.
  ArchiveWriter(File& out, const WriterOptions& options);
  ~ArchiveWriter();

  // The comment comes first, so that readers find it before any file.
  void add_comment(const std::string& text, bool as_utf16);
  // name: UTF-16 with backslash separators, at most 1023 units.
  void add_directory(const std::u16string& name, uint32_t attributes, const FileTimes& times);
  // Reads source to its end, in pieces: memory does not grow with the file.
  // size is what the file is expected to hold.
  EntryResult add_file(const std::u16string& name, uint32_t attributes, const FileTimes& times, File& source,
                       uint64_t size);
  void finish();

 private:
  struct Entry;
  struct Packing;
  void write_entry(Entry& entry, ByteSource& data, const Packing& packing);
  uint64_t write_data(const Entry& entry, ByteSource& data, StreamEncoder* encoder, bool solid);
  size_t write_header(std::vector<uint8_t> header);
  void rewrite_header(const Entry& entry, int64_t at, size_t reserved, int64_t end);
  std::vector<uint8_t> entry_header(const Entry& entry);
  uint8_t encryption_version() const;
  std::unique_ptr<StreamEncoder> make_encoder(bool solid_stream) const;

  File& out_;
  WriterOptions options_;
  std::unique_ptr<StreamEncoder> encoder_;
  bool compressed_before_ = false;
};

// A name the reader cannot take whole.
bool name_fits(const std::u16string& name);

}  // namespace pack
