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
  // Blocks are filtered where that packs them smaller (x86 code, images,
  // sound, tables, text).
  bool filters = true;
  // LZ or PPMd blocks; AUTO tries PPMd at the normal and best levels only.
  Method method = Method::AUTO;
  // Threads the encoder may use; the archive is the same whatever the number.
  int threads = 1;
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
  // With a size, the archive is split into volumes of at most that many
  // bytes each (the first one counted from the start of its file, so an
  // installer's stub is part of it), named by the newer scheme unless told.
  uint64_t volume_size = 0;
  bool old_volume_names = false;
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

// Gives the file of each volume after the first, numbered from 2; the caller
// owns the files and closes them when the writer has finished.
class VolumeOpener {
 public:
  virtual ~VolumeOpener() = default;
  virtual File& open_next_volume() = 0;
};

class ArchiveWriter {
 public:
  // Writes the signature and the archive header at the file's position. A
  // split archive (options.volume_size) takes its further volumes from volumes.
  ArchiveWriter(File& out, const WriterOptions& options, VolumeOpener* volumes = nullptr);
  ~ArchiveWriter();

  // The comment comes first, so that readers find it before any file.
  void add_comment(const std::string& text, bool as_utf16);
  // name: UTF-16 with backslash separators, at most 1023 units.
  void add_directory(const std::u16string& name, uint32_t attributes, const FileTimes& times);
  // Reads source to its end, in pieces: memory does not grow with the file.
  // size is what the file is expected to hold.
  EntryResult add_file(const std::u16string& name, uint32_t attributes, const FileTimes& times, File& source,
                       uint64_t size);
  // A service record of the entry added last: "STM" with the stream's name
  // (UTF-16LE, beginning with ':') in service_data, "ACL" with a
  // self-relative security descriptor as data. Encrypted with a password.
  void add_service(const char* name, const std::vector<uint8_t>& service_data, const std::vector<uint8_t>& data);
  void finish();
  // Volumes written so far.
  int volume_count() const { return volume_number_; }

 private:
  struct Entry;
  struct Packing;
  void write_entry(Entry& entry, ByteSource& data, const Packing& packing);
  void write_record(Entry& entry, const std::vector<uint8_t>& data, bool encrypted);
  uint64_t write_data(const Entry& entry, ByteSource& data, StreamEncoder* encoder, bool solid);
  size_t write_header(std::vector<uint8_t> header);
  void rewrite_header(const Entry& entry, int64_t at, size_t reserved, int64_t end);
  std::vector<uint8_t> entry_header(const Entry& entry);
  uint8_t encryption_version() const;
  void write_archive_start();
  size_t end_block_size() const;
  // Volumes: a new one when a header and a byte of data do not fit in this one.
  void make_room(size_t header_size);
  // Ends the current volume, announcing the next, and begins that.
  void start_next_volume();
  // The next volume's file, with its archive header written.
  void begin_next_volume();
  // An entry that ran past the volume's end is cut into parts, each in a
  // volume of its own behind a header of its own.
  void split_entry(Entry& entry, int64_t header_at, size_t reserved, int64_t end);
  // A block that is never split moves whole into the next volume.
  void move_block_to_next_volume(int64_t at, int64_t end);
  [[noreturn]] void volume_too_small(const char* what);
  uint64_t volume_limit() const { return options_.volume_size - end_block_size(); }
  std::unique_ptr<StreamEncoder> make_encoder(bool solid_stream) const;

  File* out_;
  VolumeOpener* volumes_;
  int volume_number_ = 1;
  int64_t volume_start_end_ = 0;  // where the current volume's first block after the archive header goes
  WriterOptions options_;
  std::unique_ptr<StreamEncoder> encoder_;
  bool compressed_before_ = false;
};

// A name the reader cannot take whole.
bool name_fits(const std::u16string& name);

}  // namespace pack
