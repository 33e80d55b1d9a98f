// Stands between the archive, the decoder and the output: limits reading to
// the current entry's packed data, follows it across volumes, decrypts it,
// reports progress, and writes and checksums the unpacked bytes.
#pragma once

#include "crypt/aes.h"
#include "platform/base.h"
#include "unpack/streams.h"

class ArchiveReader;
class File;

class DataPipeline : public PackedSource, public UnpackedSink {
 public:
  DataPipeline();
  void reset();
  // Each argument replaces its field only when it is not null.
  void set_files(ArchiveReader* source, File* destination);
  void set_unpack_to_memory(u8* buffer, u32 size);
  void set_decryption(int method_version, const char* password, const u8* salt, bool sha_on_copy);

  // Bytes placed at buffer (0 when the entry's packed data is used up), or -1
  // when the source is not open or a needed next volume is missing.
  i32 read_packed(u8* buffer, u32 count) override;
  void write_unpacked(const u8* data, u32 count) override;

  bool to_memory;
  u32 memory_space;
  u8* memory_pos;
  i64 packed_left;
  bool show_progress;
  bool test_mode;
  bool skip_unpacked_crc;
  ArchiveReader* source;
  File* destination;
  Cipher cipher;
  char volume_command;
  bool continues_in_next_volume;
  bool next_volume_missing;
  u64 archive_size;
  u64 packed_read;
  u64 unpacked_written;
  u32 unpacked_crc;
  u32 packed_crc;
  i32 decryption_version;
};
