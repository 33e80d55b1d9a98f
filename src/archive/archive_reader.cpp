#include "archive/archive_reader.h"

#include "archive/unicode_name.h"
#include "crypt/crc32.h"
#include "crypt/key_derivation.h"
#include "platform/charset.h"
#include "platform/error_state.h"
#include "platform/text.h"
#include "platform/user_ops.h"

using namespace zep;

// Positions stay within what every file system lets a seek reach (8 TiB);
// beyond that a block can only be the product of a damaged size.
constexpr u64 MAX_POSITION = u64(1) << 43;

// ---- HeaderBuffer ----

void HeaderBuffer::read(size_t n) {
  if (!cipher_) {
    bytes_.resize(data_size_ + n);
    i32 got = archive_.read(bytes_.data() + data_size_, u32(n));
    if (got > 0) data_size_ += size_t(got);
    if (size_t(got > 0 ? got : 0) < n) cut_short_ = true;
    return;
  }
  size_t spare = bytes_.size() - data_size_;
  if (n <= spare) {
    data_size_ += n;
    return;
  }
  size_t needed = (n - spare + 15) & ~size_t(15);
  size_t at = bytes_.size();
  bytes_.grow(needed);
  memset(bytes_.data() + at, 0, needed);
  i32 got = archive_.read(bytes_.data() + at, u32(needed));
  decrypt_in_place(*cipher_, bytes_.data() + at, int(needed));
  if (got > 0) data_size_ += n;
  // Encrypted headers are stored padded to whole cipher blocks.
  if (size_t(got > 0 ? got : 0) < needed) cut_short_ = true;
}

u8 HeaderBuffer::get1() { return read_pos_ < data_size_ ? bytes_[read_pos_++] : (read_pos_++, 0); }

u16 HeaderBuffer::get2() {
  u16 low = get1();
  return u16(low | get1() << 8);
}

u32 HeaderBuffer::get4() {
  u32 low = get2();
  return low | u32(get2()) << 16;
}

void HeaderBuffer::get_bytes(u8* out, size_t n) {
  for (size_t i = 0; i < n; i++) out[i] = get1();
}

u16 HeaderBuffer::crc(bool processed_only) const {
  size_t limit = processed_only ? read_pos_ : data_size_;
  if (limit > data_size_) limit = data_size_;
  if (limit < 3) return 0;
  return u16(~crc32_update(0xFFFFFFFF, bytes_.data() + 2, limit - 2));
}

// ---- ArchiveReader ----

// Directory rule of old versions, attributes of other systems, backslash separators.
static void normalise_entry(EntryHead& entry) {
  if (entry.unp_ver < 20 && (entry.attributes & 0x10)) entry.flags |= ENTRY_DIRECTORY;
  if (entry.host_os >= 6) entry.attributes = entry.is_directory() ? 0x10 : 0x20;
  for (char* p = entry.name; *p; p = next_char(p))
    if (*p == '/') *p = '\\';
  for (wchar* p = entry.wide_name; *p; p++)
    if (*p == '/') *p = '\\';
}

ArchiveReader::ArchiveReader() : ArchiveReader(own_password_) {}

ArchiveReader::ArchiveReader(char (&password)[PASSWORD_SIZE]) : password_(password) {
  archive_head.type = BLOCK_ARCHIVE;
  archive_head.head_size = ARCHIVE_HEAD_SIZE;
}

ArchiveReader::~ArchiveReader() { secure_zero(own_password_, sizeof own_password_); }

bool ArchiveReader::find_signature() {
  u8 sig[SIGNATURE_SIZE];
  signature(sig);
  if (memcmp(marker_, sig, SIGNATURE_SIZE) == 0) return true;

  u8* buffer = static_cast<u8*>(mem_alloc(SFX_SEARCH_BUFFER));
  if (!buffer) report_out_of_memory();
  i64 base = tell();
  i32 got = read(buffer, SFX_SEARCH_READ);
  for (i32 i = 0; i + SIGNATURE_SIZE <= got; i++) {
    if (buffer[i] == sig[0] && memcmp(buffer + i, sig, SIGNATURE_SIZE) == 0) {
      sfx_offset_ = u32(base + i);
      seek(sfx_offset_, os::FROM_BEGIN);
      read(marker_, SIGNATURE_SIZE);
      break;
    }
  }
  mem_free(buffer);
  return sfx_offset_ != 0;
}

bool ArchiveReader::VerifyArchive(bool tolerate_bad_archive_head) {
  encrypted_headers_ = false;
  // Each volume has its own chain of blocks and its own end block.
  previous_header_damaged_ = entry_continues_ = end_block_seen_ = end_reported_ = false;
  if (read(marker_, SIGNATURE_SIZE) != SIGNATURE_SIZE) return false;
  sfx_offset_ = 0;
  if (!find_signature()) return false;

  ReadNextHeader();
  SkipToNextBlock();
  if (last_header_crc_ != archive_head.head_crc) {
    // Damage like any other header's, even when the run goes on without it.
    log_error(MSG_ARCHIVE_HEADER_CORRUPT);
    SetExitCode(EXIT_CRC);
    if (!tolerate_bad_archive_head) return false;
  }
  u16 flags = archive_head.flags;
  has_comment_ = flags & ARCHIVE_OLD_COMMENT;
  is_solid_ = flags & ARCHIVE_SOLID;
  encrypted_headers_ = flags & ARCHIVE_ENCRYPTED_HEADERS;
  if (archive_head.encrypt_version > UNPACK_VERSION_SHA_COPY) {
    SetExitCode(EXIT_WARNING);
    return false;
  }
  look_ahead_for_comment();
  return true;
}

void ArchiveReader::look_ahead_for_comment() {
  u64 current = current_block_pos_, next = next_block_pos_;
  bool damaged = previous_header_damaged_, continues = entry_continues_;
  {
    FilePositionGuard guard(*this);
    while (ReadNextHeader() != 0 && current_block_type_ == BLOCK_SERVICE) {
      if (strcmp(service_head.name, SERVICE_COMMENT) == 0) has_comment_ = true;
      SkipToNextBlock();
    }
  }
  current_block_pos_ = current;
  next_block_pos_ = next;
  previous_header_damaged_ = damaged;
  entry_continues_ = continues;
}

bool ArchiveReader::open_and_verify(const char* name, const wchar* wide_name) {
  if (!open_or_report(name, wide_name)) return false;
  if (VerifyArchive(false)) return true;
  log_error(MSG_UNKNOWN_FORMAT);
  close();
  return false;
}

void ArchiveReader::verify_or_end(bool tolerate_bad_archive_head) {
  if (VerifyArchive(tolerate_bad_archive_head)) return;
  log_error(MSG_UNKNOWN_FORMAT);
  FatalExit(EXIT_FATAL);
}

int ArchiveReader::fail_broken(const char* name) {
  log_error(MSG_HEADER_CORRUPT, name);
  broken_header_ = true;
  SetExitCode(EXIT_CRC);
  return 0;
}

// Reads the prefix, then the rest of the header and its fields by type, then
// checks the header's CRC and moves the block positions on.
int ArchiveReader::ReadNextHeader() {
  // Closed after a header that could not be decrypted.
  if (!is_open()) return 0;
  current_block_pos_ = u64(tell());
  bool encrypted = encrypted_headers_ && current_block_pos_ >= u64(sfx_offset_) + SIGNATURE_SIZE + ARCHIVE_HEAD_SIZE;
  if (encrypted) {
    i32 got = read(header_salt_, SALT_SIZE);
    if (got <= 0) return end_of_blocks();
    if (got < SALT_SIZE) return fail_cut_short();
    key_header_cipher();
  }
  HeaderBuffer buffer(*this, encrypted ? &header_cipher_ : nullptr);

  // Without the right key an encrypted header is random bytes whose sizes
  // lead anywhere, so a wrong password and damage are told apart by nothing:
  // whatever fails there fails as the header's CRC.
  buffer.read(PREFIX_SIZE);
  if (buffer.data_size() == 0 && !encrypted) return end_of_blocks();
  if (buffer.cut_short()) return encrypted ? fail_encrypted() : fail_cut_short();
  BlockPrefix prefix;
  prefix.head_crc = buffer.get2();
  prefix.type = buffer.get1();
  prefix.flags = buffer.get2();
  prefix.head_size = buffer.get2();
  if (prefix.head_size < PREFIX_SIZE) return encrypted ? fail_encrypted() : fail_broken("???");

  bool short_form =
      prefix.type == BLOCK_OLD_COMMENT || (prefix.type == BLOCK_ARCHIVE && (prefix.flags & ARCHIVE_OLD_COMMENT));
  buffer.read(short_form ? 6 : prefix.head_size - PREFIX_SIZE);
  if (buffer.cut_short()) return encrypted ? fail_encrypted() : fail_cut_short();
  next_block_pos_ = current_block_pos_ + prefix.head_size;
  u64 packed_size = read_block_fields(buffer, prefix);
  last_header_crc_ = buffer.crc(false);
  current_block_type_ = prefix.type;
  if (prefix.type == BLOCK_END) end_block_seen_ = true;

  if (encrypted) {
    // The header was padded to whole cipher blocks after its salt.
    next_block_pos_ += (buffer.held() - buffer.data_size()) + SALT_SIZE;
    if (prefix.head_crc != last_header_crc_ && !zero_tail_of_end_block(prefix)) return fail_encrypted();
  } else {
    // An entry with an old-style comment has its CRC over the fields only.
    bool entry = prefix.type == BLOCK_FILE || prefix.type == BLOCK_SERVICE;
    u16 crc = entry && (prefix.flags & ENTRY_COMMENT) ? buffer.crc(true) : last_header_crc_;
    // The archive header is judged by VerifyArchive, which may tolerate it.
    bool archive_head_itself = current_block_pos_ == u64(sfx_offset_) + SIGNATURE_SIZE;
    bool damaged = prefix.head_crc != crc && !archive_head_itself;
    if (damaged && !report_damaged_header(prefix)) return 0;
    previous_header_damaged_ = damaged;
  }

  data_position_ = next_block_pos_;
  // A damaged size must not carry the position beyond what a seek can reach;
  // such a block simply ends past the end of the file.
  next_block_pos_ += packed_size < MAX_POSITION - data_position_ ? packed_size : MAX_POSITION - data_position_;
  if (next_block_pos_ <= current_block_pos_) return fail_broken("???");
  return int(buffer.data_size());
}

// Each encrypted header has a salt of its own before it.
void ArchiveReader::key_header_cipher() {
  if (!password_[0] && !ask_password(password_, name())) {
    close();
    FatalExit(EXIT_USER_BREAK);
  }
  derive_key(header_cipher_, password_, header_salt_,
             archive_head.encrypt_version >= UNPACK_VERSION_SHA_COPY ? KEY_SHA_ON_COPY : 0);
}

// No header where one was expected: the end of the file. Without the end
// block that is reported, once, unless the last entry goes on in the next
// volume. Only a warning: a writer may leave the end block out, and every
// block read so far was whole.
int ArchiveReader::end_of_blocks() {
  if (!end_block_seen_ && !entry_continues_ && !end_reported_) {
    log_error(MSG_UNEXPECTED_END);
    SetExitCode(EXIT_WARNING);
    end_reported_ = true;
  }
  return 0;
}

// The file ends inside a block header: that block, and whatever followed it, is lost.
int ArchiveReader::fail_cut_short() {
  if (!end_reported_) log_error(MSG_UNEXPECTED_END);
  end_reported_ = true;
  broken_header_ = true;
  SetExitCode(EXIT_CRC);
  return 0;
}

int ArchiveReader::fail_encrypted() {
  log_error(MSG_ENCRYPTED_CRC_FAILED, name());
  close();
  broken_header_ = true;
  SetExitCode(EXIT_CRC);
  return 0;
}

bool ArchiveReader::report_damaged_header(const BlockPrefix& prefix) {
  broken_header_ = true;
  SetExitCode(EXIT_CRC);
  if (prefix.type == BLOCK_FILE) {
    log_error(MSG_HEADER_CORRUPT, oem_to_ansi_for_display(file_head.name));
  } else if (prefix.type == BLOCK_SERVICE) {
    append_text(service_head.name, "- ???", NAME_SIZE);
    log_error(MSG_HEADER_CORRUPT, service_head.name);
  } else {
    log_error(MSG_HEADER_CORRUPT, "???");
  }
  // Two damaged headers in a row: the sizes that lead from block to block can
  // no longer be trusted, and what follows would be read from random bytes.
  return !previous_header_damaged_;
}

u64 ArchiveReader::read_block_fields(HeaderBuffer& buffer, const BlockPrefix& prefix) {
  switch (prefix.type) {
    case BLOCK_ARCHIVE:
      static_cast<BlockPrefix&>(archive_head) = prefix;
      archive_head.reserved1 = buffer.get2();
      archive_head.reserved2 = buffer.get4();
      if (prefix.flags & ARCHIVE_ENCRYPT_VERSION) archive_head.encrypt_version = buffer.get1();
      return 0;
    case BLOCK_FILE:
    case BLOCK_SERVICE: {
      bool is_file = prefix.type == BLOCK_FILE;
      EntryHead& entry = is_file ? file_head : service_head;
      static_cast<BlockPrefix&>(entry) = prefix;
      read_entry_head(buffer, entry, is_file);
      entry_continues_ = entry.flags & ENTRY_SPLIT_AFTER;
      return entry.full_pack_size;
    }
    case BLOCK_END:
      entry_continues_ = false;
      static_cast<BlockPrefix&>(end_head) = prefix;
      if (prefix.flags & END_DATA_CRC) end_head.data_crc = buffer.get4();
      if (prefix.flags & END_VOLUME_NUMBER) end_head.volume_number = buffer.get2();
      return 0;
    default:
      entry_continues_ = false;
      return (prefix.flags & BLOCK_HAS_DATA) ? buffer.get4() : 0;
  }
}

// An encrypted end block may end in reserved bytes that fail the CRC; it is
// accepted when the 7 bytes before the file position are all zero.
bool ArchiveReader::zero_tail_of_end_block(const BlockPrefix& prefix) {
  if (prefix.type != BLOCK_END || !(prefix.flags & END_REV_SPACE)) return false;
  FilePositionGuard guard(*this);
  u8 tail[7];
  seek(-7, os::FROM_CURRENT);
  if (read(tail, 7) != 7) return false;
  for (u8 b : tail)
    if (b) return false;
  return true;
}

void ArchiveReader::read_entry_head(HeaderBuffer& buffer, EntryHead& entry, bool is_file) {
  entry.pack_size_low = buffer.get4();
  entry.unp_size_low = buffer.get4();
  entry.host_os = buffer.get1();
  entry.file_crc = buffer.get4();
  entry.dos_time = buffer.get4();
  entry.unp_ver = buffer.get1();
  entry.method = buffer.get1();
  entry.name_size = buffer.get2();
  entry.attributes = buffer.get4();
  if (entry.flags & ENTRY_LARGE) {
    entry.unknown_size = false;
    entry.pack_size_high = buffer.get4();
    entry.unp_size_high = buffer.get4();
  } else {
    entry.pack_size_high = 0;
    entry.unp_size_high = 0;
    entry.unknown_size = entry.unp_size_low == 0xFFFFFFFF;
    if (entry.unknown_size) {
      entry.unp_size_low = 0;
      entry.unp_size_high = 0x7FFFFFFF;
    }
  }
  entry.full_pack_size = u64(entry.pack_size_high) << 32 | entry.pack_size_low;
  entry.full_unp_size = u64(entry.unp_size_high) << 32 | entry.unp_size_low;

  read_name(buffer, entry, is_file);

  if (!is_file) {
    entry.service_data.clear();
    int data_size =
        int(entry.head_size) - ENTRY_HEAD_SIZE - entry.name_size - ((entry.flags & ENTRY_SALT) ? SALT_SIZE : 0);
    if (data_size > 0) {
      entry.service_data.resize(size_t(data_size));
      buffer.get_bytes(entry.service_data.data(), size_t(data_size));
    }
  }
  if (entry.flags & ENTRY_SALT) buffer.get_bytes(entry.salt, SALT_SIZE);

  time_from_dos(entry.mtime, entry.dos_time);
  entry.ctime = entry.atime = entry.arctime = TimeRecord{};
  if (entry.flags & ENTRY_EXT_TIME) read_ext_time(buffer, entry);
}

void ArchiveReader::read_name(HeaderBuffer& buffer, EntryHead& entry, bool is_file) {
  // The whole name field, zero-padded: the compact Unicode form may read past the 8-bit name.
  u8 field[MAX_NAME_FIELD + 8] = {};
  size_t taken = entry.name_size < MAX_NAME_FIELD ? entry.name_size : MAX_NAME_FIELD;
  buffer.get_bytes(field, taken);
  copy_text(entry.name, reinterpret_cast<const char*>(field), NAME_SIZE);
  entry.wide_name[0] = 0;
  if (!is_file) return;
  if (entry.flags & ENTRY_UNICODE) {
    read_unicode_name(field, taken, entry.name_size, entry.name, entry.wide_name);
    if (!entry.wide_name[0]) entry.flags &= u16(~ENTRY_UNICODE);
  }
  normalise_entry(entry);
}

void ArchiveReader::read_ext_time(HeaderBuffer& buffer, EntryHead& entry) {
  u16 flags = buffer.get2();
  TimeRecord* records[4] = {&entry.mtime, &entry.ctime, &entry.atime, &entry.arctime};
  for (int i = 0; i < 4; i++) {
    u32 group = (flags >> ext_time_shift(i)) & 0xF;
    if (!(group & EXT_TIME_PRESENT)) continue;
    TimeRecord& record = *records[i];
    if (i != EXT_MTIME) time_from_dos(record, buffer.get4());
    if (group & EXT_TIME_ODD_SECOND) record.second++;
    int count = int(group & 3);
    u32 remainder = 0;
    for (int k = 0; k < count; k++) remainder |= u32(buffer.get1()) << (8 * (k + 3 - count));
    record.remainder = i32(remainder);
  }
}

void ArchiveReader::SkipToNextBlock() { seek(i64(next_block_pos_), os::FROM_BEGIN); }

int ArchiveReader::FindBlockOfType(u8 type) {
  for (int count = 1;; count++) {
    int size = ReadNextHeader();
    if (size == 0) return 0;
    if (current_block_type_ == type) return size;
    if (current_block_type_ == BLOCK_END) return 0;
    SkipToNextBlock();
    if (count % 128 == 0) keep_responsive();
  }
}

int ArchiveReader::FindServiceRecord(const char* name) {
  for (;;) {
    int size = ReadNextHeader();
    if (size == 0 || current_block_type_ == BLOCK_END) return 0;
    if (current_block_type_ == BLOCK_SERVICE && strcmp(service_head.name, name) == 0) return size;
    SkipToNextBlock();
  }
}
