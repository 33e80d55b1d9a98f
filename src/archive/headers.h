// The decoded block headers of an archive.
#pragma once

#include "archive/format.h"
#include "platform/memory.h"
#include "platform/time_record.h"

struct BlockPrefix {
  u16 head_crc = 0;
  u8 type = 0;
  u16 flags = 0;
  u16 head_size = 0;
};

struct ArchiveHead : BlockPrefix {
  u16 reserved1 = 0;
  u32 reserved2 = 0;
  u8 encrypt_version = 0;
};

// A file header (type 0x74) or a service header (type 0x7A).
struct EntryHead : BlockPrefix {
  u32 pack_size_low = 0;
  u32 unp_size_low = 0;
  u8 host_os = 0;
  u32 file_crc = 0;
  u32 dos_time = 0;
  u8 unp_ver = 0;
  u8 method = 0;
  u16 name_size = 0;
  u32 attributes = 0;
  u32 pack_size_high = 0;
  u32 unp_size_high = 0;
  char name[NAME_SIZE] = {};
  wchar wide_name[NAME_SIZE] = {};
  ByteArray service_data;
  u8 salt[zep::SALT_SIZE] = {};
  TimeRecord mtime = {}, ctime = {}, atime = {}, arctime = {};
  u64 full_pack_size = 0;
  u64 full_unp_size = 0;
  // Written from a stream of unknown length: only the CRC can judge the data.
  bool unknown_size = false;

  bool is_directory() const { return (flags & zep::ENTRY_DIRECTORY) == zep::ENTRY_DIRECTORY; }
  bool is_volume_label() const { return host_os <= zep::HOST_WIN32 && (attributes & 0x08); }
  // Attributes of other systems become plain folder or file attributes.
  void normalise_attributes() {
    if (host_os >= zep::HOST_UNIX) attributes = is_directory() ? 0x10 : 0x20;
  }
};

struct EndHead : BlockPrefix {
  u32 data_crc = 0;
  u16 volume_number = 0;
};
