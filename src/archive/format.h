// The ZEP archive format (version 2.9): block types, flags and header layout.
// Shared by the reader (archive/) and the writer (pack/) so the two cannot drift.
#pragma once

#include "platform/base.h"

namespace zep {

// "Zep!" 0x1A 0x07 0x00. The program file must not hold a copy of it before
// the archive, or the search would find the copy: it is kept with every byte
// raised by one and assembled at run time.
constexpr int SIGNATURE_SIZE = 7;
constexpr u8 SIGNATURE_RAISED[SIGNATURE_SIZE] = {'Z' + 1, 'e' + 1, 'p' + 1, '!' + 1, 0x1B, 0x08, 0x01};
inline void signature(u8* out) {
  // Volatile reads keep the compiler from folding the result into a constant.
  const volatile u8* raised = SIGNATURE_RAISED;
  for (int i = 0; i < SIGNATURE_SIZE; i++) out[i] = u8(raised[i] - 1);
}

// The archive starts at offset 0 or is searched within this range. A
// sanitizer build of the stub is larger than the range, so such test builds
// widen it; the shipped stub never does.
#ifdef ZEP_TEST_SFX_SEARCH_BUFFER
constexpr u32 SFX_SEARCH_BUFFER = ZEP_TEST_SFX_SEARCH_BUFFER;
#else
constexpr u32 SFX_SEARCH_BUFFER = 524288;
#endif
constexpr u32 SFX_SEARCH_READ = SFX_SEARCH_BUFFER - 16;

enum BlockType : u8 {
  BLOCK_MARKER = 0x72,
  BLOCK_ARCHIVE = 0x73,
  BLOCK_FILE = 0x74,
  BLOCK_OLD_COMMENT = 0x75,
  BLOCK_OLD_AUTHENTICITY = 0x76,
  BLOCK_OLD_SUBBLOCK = 0x77,
  BLOCK_OLD_RECOVERY = 0x78,
  BLOCK_OLD_SIGNATURE = 0x79,
  BLOCK_SERVICE = 0x7A,
  BLOCK_END = 0x7B,
};

// Every block header starts with: u16 CRC, u8 type, u16 flags, u16 size.
constexpr int PREFIX_SIZE = 7;
// Unknown block types with this flag carry a u32 data size after the prefix.
constexpr u16 BLOCK_HAS_DATA = 0x8000;

// Archive header flags.
enum : u16 {
  ARCHIVE_VOLUME = 0x0001,
  ARCHIVE_OLD_COMMENT = 0x0002,
  ARCHIVE_SOLID = 0x0008,
  ARCHIVE_NEW_NUMBERING = 0x0010,
  ARCHIVE_ENCRYPTED_HEADERS = 0x0080,
  ARCHIVE_ENCRYPT_VERSION = 0x0200,
};
// Prefix + u16 + u32; one more byte with ARCHIVE_ENCRYPT_VERSION.
constexpr int ARCHIVE_HEAD_SIZE = 13;

// File and service header flags.
enum : u16 {
  ENTRY_SPLIT_BEFORE = 0x0001,
  ENTRY_SPLIT_AFTER = 0x0002,
  ENTRY_ENCRYPTED = 0x0004,
  ENTRY_COMMENT = 0x0008,
  ENTRY_SOLID = 0x0010,
  ENTRY_DIRECTORY = 0x00E0,
  ENTRY_LARGE = 0x0100,
  ENTRY_UNICODE = 0x0200,
  ENTRY_SALT = 0x0400,
  ENTRY_VERSION = 0x0800,
  ENTRY_EXT_TIME = 0x1000,
};
// Fixed part of a file header, up to the name; 8 more bytes with ENTRY_LARGE.
constexpr int ENTRY_HEAD_SIZE = 32;
constexpr int SALT_SIZE = 8;
// Name bytes taken from a header; the 8-bit name keeps at most 1023 of them.
constexpr int MAX_NAME_FIELD = 4095;

// End-of-archive flags.
enum : u16 {
  END_NEXT_VOLUME = 0x0001,
  END_DATA_CRC = 0x0002,
  END_REV_SPACE = 0x0004,
  END_VOLUME_NUMBER = 0x0008,
};

// Host systems 0-2 store DOS attribute bits.
enum : u8 { HOST_MSDOS = 0, HOST_OS2 = 1, HOST_WIN32 = 2, HOST_UNIX = 3 };

constexpr u8 METHOD_STORE = 0x30;
constexpr u8 METHOD_BEST = 0x35;
constexpr u8 UNPACK_VERSION = 29;
constexpr u8 UNPACK_VERSION_SHA_COPY = 36;

// Extended-time block: one 4-bit group per time, highest first.
enum ExtTimeIndex { EXT_MTIME = 0, EXT_CTIME = 1, EXT_ATIME = 2, EXT_ARCTIME = 3 };
constexpr u16 EXT_TIME_PRESENT = 8;
constexpr u16 EXT_TIME_ODD_SECOND = 4;
constexpr int ext_time_shift(int index) { return 12 - 4 * index; }

// A "CMT" record with this attribute bit holds UTF-16LE text.
constexpr u32 COMMENT_UTF16 = 1;

// Service record names.
constexpr char SERVICE_COMMENT[] = "CMT";
constexpr char SERVICE_SECURITY[] = "ACL";
constexpr char SERVICE_STREAM[] = "STM";
constexpr char SERVICE_AUTHENTICITY[] = "AV";
constexpr char SERVICE_RECOVERY[] = "RR";

static_assert(ARCHIVE_HEAD_SIZE == PREFIX_SIZE + 2 + 4, "archive header layout");
static_assert(ENTRY_HEAD_SIZE == PREFIX_SIZE + 4 + 4 + 1 + 4 + 4 + 1 + 1 + 2 + 4, "entry header layout");

}  // namespace zep
