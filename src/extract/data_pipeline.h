// Stands between the archive, the decoder and the output: limits reading to
// the current entry's packed data, follows it across volumes, decrypts it,
// reports progress, and writes and checksums the unpacked bytes.
#pragma once

#include "crypt/aes.h"
#include "platform/base.h"
#include "unpack/streams.h"

class ArchiveReader;
class File;
struct EntryHead;

class DataPipeline : public PackedSource, public UnpackedSink {
 public:
  // Starts the packed data of the entry whose header source has just read,
  // at source's position: its size, whether it continues in the next volume,
  // decryption with password when the entry is encrypted, fresh counters and
  // checksums. Unpacked bytes are checksummed and dropped until an output is
  // chosen.
  void start_entry(ArchiveReader& source, const EntryHead& entry, const char* password);
  void write_to_file(File& file);
  // Blocks that do not fit whole into the space left are dropped.
  void write_to_memory(u8* buffer, u32 size);
  // A skipped solid file is decoded only to fill the window: no checksum.
  void skip_checksum() { checksum_unpacked_ = false; }
  void hide_progress() { show_progress_ = false; }
  // The length of the current volume, for progress.
  void set_archive_size(u64 size) { archive_size_ = size; }

  // Bytes placed at buffer (0 when the entry's packed data is used up), or -1
  // when the source is not open or a needed next volume is missing.
  i32 read_packed(u8* buffer, u32 count) override;
  void write_unpacked(const u8* data, u32 count) override;

  // The CRC-32 of what was written (complemented, as headers store it).
  u32 unpacked_crc() const { return ~unpacked_crc_; }
  u64 packed_read() const { return packed_read_; }
  u64 unpacked_written() const { return unpacked_written_; }
  bool next_volume_missing() const { return next_volume_missing_; }
  // The entry's packed data was read up to its last part: only then does the
  // header in hand carry the CRC of the whole entry.
  bool reached_last_part() const { return !continues_in_next_volume_ && !next_volume_missing_; }

 private:
  enum class Output { NONE, FILE, MEMORY };

  // The part in this volume is used up: checks its packed CRC and moves on to
  // the continuation in the next volume.
  bool continue_in_next_volume();
  // Takes the size and split flag of the header describing the current part.
  void start_part(const EntryHead& part);

  ArchiveReader* source_ = nullptr;
  i64 packed_left_ = 0;
  bool continues_in_next_volume_ = false;
  bool next_volume_missing_ = false;
  bool decrypting_ = false;
  Cipher cipher_;
  u32 packed_crc_ = 0xFFFFFFFF;
  u64 packed_read_ = 0;
  u64 archive_size_ = 0;
  bool show_progress_ = true;

  Output output_ = Output::NONE;
  File* file_ = nullptr;
  u8* memory_pos_ = nullptr;
  u32 memory_space_ = 0;
  bool checksum_unpacked_ = true;
  u32 unpacked_crc_ = 0xFFFFFFFF;
  u64 unpacked_written_ = 0;
};
