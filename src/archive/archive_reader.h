// An archive file: finds the archive inside the program file, checks its
// archive header and reads block headers one at a time, plain or encrypted.
#pragma once

#include "archive/headers.h"
#include "crypt/aes.h"
#include "platform/file.h"
#include "platform/user_ops.h"

// The bytes of one block header and the position of the next field to take.
// Fields beyond the meaningful bytes read as zeros.
class HeaderBuffer {
 public:
  explicit HeaderBuffer(File& archive, Cipher* cipher) : archive_(archive), cipher_(cipher) {}
  // Appends n more header bytes from the archive; decrypts when encrypted.
  void read(size_t n);
  u8 get1();
  u16 get2();
  u32 get4();
  void get_bytes(u8* out, size_t n);
  size_t data_size() const { return data_size_; }
  size_t held() const { return bytes_.size(); }
  // The archive ended before all the bytes asked for.
  bool cut_short() const { return cut_short_; }
  // Low 16 bits of the header CRC over bytes 2 .. limit-1.
  u16 crc(bool processed_only) const;

 private:
  File& archive_;
  Cipher* cipher_;
  ByteArray bytes_;
  size_t data_size_ = 0;
  size_t read_pos_ = 0;
  bool cut_short_ = false;
};

class ArchiveReader : public File {
 public:
  // Encrypted headers are read with the run's password, asked into it when
  // still empty; without one the reader keeps a password of its own.
  ArchiveReader();
  explicit ArchiveReader(char (&password)[PASSWORD_SIZE]);
  ~ArchiveReader() override;

  // Finds the signature, reads the archive header and takes the archive flags.
  bool VerifyArchive(bool tolerate_bad_archive_head);
  // open_or_report, then VerifyArchive; message 120 and close on failure.
  bool open_and_verify(const char* name, const wchar* wide_name);
  // VerifyArchive, or message 120 and the fatal exit.
  void verify_or_end(bool tolerate_bad_archive_head);

  // Reads the block header at the file position: its size, or 0 at the end or on error.
  // Every header's CRC is checked; a failure is damage (exit code 3) whatever
  // the block's type. The file ending inside a header is damage too; ending at
  // a block boundary before the end block is "Unexpected end of archive", a
  // warning, since the format lets a writer leave the end block out.
  int ReadNextHeader();
  void SkipToNextBlock();
  int FindBlockOfType(u8 type);
  int FindServiceRecord(const char* name);

  const char* password() const { return password_; }
  u8 current_block_type() const { return current_block_type_; }
  u64 current_block_position() const { return current_block_pos_; }
  // Where the data of the last file or service header begins.
  u64 data_position() const { return data_position_; }
  u32 sfx_offset() const { return sfx_offset_; }
  u16 last_header_crc() const { return last_header_crc_; }
  bool is_solid() const { return is_solid_; }
  bool has_comment() const { return has_comment_; }
  bool broken_header() const { return broken_header_; }

  ArchiveHead archive_head;
  EntryHead file_head;
  EntryHead service_head;
  EndHead end_head;

 private:
  bool find_signature();
  void key_header_cipher();
  int end_of_blocks();
  int fail_cut_short();
  // An encrypted header that fails: wrong password or damage. Closes the archive.
  int fail_encrypted();
  // Reports a header whose CRC fails; false when the block chain is lost.
  bool report_damaged_header(const BlockPrefix& prefix);
  // Takes the fields of the block type; returns the size of the data after the header.
  u64 read_block_fields(HeaderBuffer& buffer, const BlockPrefix& prefix);
  void read_entry_head(HeaderBuffer& buffer, EntryHead& entry, bool is_file);
  void read_name(HeaderBuffer& buffer, EntryHead& entry, bool is_file);
  void read_ext_time(HeaderBuffer& buffer, EntryHead& entry);
  int fail_broken(const char* name);
  bool zero_tail_of_end_block(const BlockPrefix& prefix);
  void look_ahead_for_comment();

  char own_password_[PASSWORD_SIZE] = {};
  char* password_;
  Cipher header_cipher_;
  u8 header_salt_[zep::SALT_SIZE] = {};
  u8 marker_[zep::SIGNATURE_SIZE] = {};
  u32 sfx_offset_ = 0;
  u64 current_block_pos_ = 0;
  u64 next_block_pos_ = 0;
  u64 data_position_ = 0;
  u8 current_block_type_ = 0;
  u16 last_header_crc_ = 0;
  bool is_solid_ = false;
  bool has_comment_ = false;
  bool encrypted_headers_ = false;
  bool broken_header_ = false;
  bool previous_header_damaged_ = false;
  // The last entry read goes on in the next volume, so the file may end there.
  bool entry_continues_ = false;
  bool end_block_seen_ = false;
  bool end_reported_ = false;
};
