#include "extract/data_pipeline.h"

#include <string.h>

#include "archive/archive_reader.h"
#include "archive/volume.h"
#include "crypt/crc32.h"
#include "crypt/key_derivation.h"
#include "platform/charset.h"
#include "platform/file.h"
#include "platform/user_ops.h"

using namespace zep;

void DataPipeline::start_entry(ArchiveReader& source, const EntryHead& entry, const char* password) {
  source_ = &source;
  start_part(entry);
  next_volume_missing_ = false;
  packed_read_ = 0;
  decrypting_ = (entry.flags & ENTRY_ENCRYPTED) && password && password[0];
  if (decrypting_) {
    u32 options = entry.unp_ver >= UNPACK_VERSION_SHA_COPY ? KEY_SHA_ON_COPY : 0;
    if (entry.unp_ver < UNPACK_VERSION) options |= KEY_SKIP;
    derive_key(cipher_, password, (entry.flags & ENTRY_SALT) ? entry.salt : nullptr, options);
  }
  output_ = Output::NONE;
  checksum_unpacked_ = true;
  unpacked_crc_ = 0xFFFFFFFF;
  unpacked_written_ = 0;
}

void DataPipeline::start_part(const EntryHead& part) {
  packed_left_ = i64(part.full_pack_size);
  continues_in_next_volume_ = part.flags & ENTRY_SPLIT_AFTER;
  packed_crc_ = 0xFFFFFFFF;
}

void DataPipeline::write_to_file(File& file) {
  output_ = Output::FILE;
  file_ = &file;
}

void DataPipeline::write_to_memory(u8* buffer, u32 size) {
  output_ = Output::MEMORY;
  memory_pos_ = buffer;
  memory_space_ = size;
}

bool DataPipeline::continue_in_next_volume() {
  u8 type = source_->current_block_type();
  const EntryHead& part = type == BLOCK_SERVICE ? source_->service_head : source_->file_head;
  // The header of a part that continues holds the CRC of this part's packed
  // bytes; the whole file's CRC check decides, so this only reports.
  if (part.unp_ver >= 20 && part.file_crc != 0xFFFFFFFF && ~packed_crc_ != part.file_crc) {
    // The extraction loop took the first part's name to the ANSI code page;
    // the later parts' headers were read by the switch as they are stored.
    bool stored_name = type == BLOCK_FILE && (part.flags & ENTRY_SPLIT_BEFORE);
    log_error(MSG_PACKED_CRC_FAILED, stored_name ? oem_to_ansi_for_display(part.name) : part.name);
  }
  if (!SwitchToNextVolume(*source_)) return false;
  start_part(type == BLOCK_SERVICE ? source_->service_head : source_->file_head);
  archive_size_ = u64(source_->length());
  packed_read_ = 0;
  return true;
}

i32 DataPipeline::read_packed(u8* buffer, u32 count) {
  u32 total = 0;
  u8* dest = buffer;
  while (count > 0) {
    // A damaged size never makes a read larger than the request.
    u32 n = packed_left_ <= 0 ? 0 : i64(count) > packed_left_ ? u32(packed_left_) : count;
    if (!source_->is_open()) return -1;
    i32 result = source_->read(dest, n);
    if (result < 0) result = 0;
    if (continues_in_next_volume_) packed_crc_ = crc32_update(packed_crc_, dest, u32(result));
    packed_read_ += u32(result);
    dest += result;
    total += u32(result);
    count -= u32(result);
    packed_left_ -= result;
    if (packed_left_ == 0 && continues_in_next_volume_) {
      if (!continue_in_next_volume()) {
        // Cancel in the next-volume prompt: the cut file is the user's stop,
        // not damage to judge by its CRC.
        end_if_stopped();
        next_volume_missing_ = true;
        return -1;
      }
      continue;
    }
    break;
  }
  if (decrypting_) decrypt_in_place(cipher_, buffer, int((total + 15) & ~15u));
  // The decoder asks again after every step once a file's packed data has run
  // out; only reads that brought data report, or the window system's calls
  // would cost more than the decoding.
  if (total > 0) {
    if (show_progress_)
      report_progress(archive_size_, source_->current_block_position() + packed_read_,
                      source_->file_head.full_unp_size, unpacked_written_);
    keep_responsive();
  }
  return i32(total);
}

void DataPipeline::write_unpacked(const u8* data, u32 count) {
  if (output_ == Output::MEMORY) {
    if (count <= memory_space_) {
      memcpy(memory_pos_, data, count);
      memory_pos_ += count;
      memory_space_ -= count;
    }
  } else if (output_ == Output::FILE) {
    file_->write(data, count);
  }
  unpacked_written_ += count;
  if (checksum_unpacked_) unpacked_crc_ = crc32_update(unpacked_crc_, data, count);
  keep_responsive();
}
