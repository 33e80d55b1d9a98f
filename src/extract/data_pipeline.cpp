#include "extract/data_pipeline.h"

#include "archive/archive_reader.h"
#include "archive/volume.h"
#include "crypt/crc32.h"
#include "crypt/key_derivation.h"
#include "ui/user_ops.h"

DataPipeline::DataPipeline() : archive_size(0) { reset(); }

void DataPipeline::reset() {
  to_memory = false;
  memory_space = 0;
  memory_pos = nullptr;
  test_mode = false;
  skip_unpacked_crc = false;
  continues_in_next_volume = false;
  next_volume_missing = false;
  show_progress = true;
  source = nullptr;
  destination = nullptr;
  packed_left = 0;
  packed_read = 0;
  unpacked_written = 0;
  decryption_version = 0;
  volume_command = 0;
  unpacked_crc = 0xFFFFFFFF;
  packed_crc = 0xFFFFFFFF;
}

void DataPipeline::set_files(ArchiveReader* new_source, File* new_destination) {
  if (new_source) source = new_source;
  if (new_destination) destination = new_destination;
}

void DataPipeline::set_unpack_to_memory(u8* buffer, u32 size) {
  to_memory = true;
  memory_pos = buffer;
  memory_space = size;
}

void DataPipeline::set_decryption(int method_version, const char* password, const u8* salt, bool sha_on_copy) {
  decryption_version = password && password[0] ? method_version : 0;
  derive_key(cipher, password ? password : "", salt, sha_on_copy, method_version < 29, false);
}

i32 DataPipeline::read_packed(u8* buffer, u32 count) {
  u32 total = 0;
  i32 result = 0;
  u8* dest = buffer;
  while (count > 0) {
    // A damaged size never makes a read larger than the request.
    u32 n = packed_left <= 0 ? 0 : i64(count) > packed_left ? u32(packed_left) : count;
    if (!source->is_open()) return -1;
    result = source->read(dest, n);
    EntryHead& head = source->current_block_type() == zep::BLOCK_SERVICE ? source->service_head : source->file_head;
    if (head.flags & zep::ENTRY_SPLIT_AFTER) packed_crc = crc32_update(packed_crc, dest, n);
    if (result < 0) result = 0;
    packed_read += u32(result);
    dest += result;
    total += u32(result);
    count -= u32(result);
    packed_left -= result;
    if (packed_left == 0 && continues_in_next_volume) {
      if (!SwitchToNextVolume(*source, this, volume_command)) {
        next_volume_missing = true;
        return -1;
      }
      continue;
    }
    break;
  }
  if (source && show_progress)
    report_progress(archive_size, source->current_block_position() + packed_read, source->file_head.full_unp_size,
                    unpacked_written);
  if (decryption_version) decrypt_in_place(cipher, buffer, int((total + 15) & ~15u));
  keep_responsive();
  return i32(total);
}

void DataPipeline::write_unpacked(const u8* data, u32 count) {
  if (to_memory) {
    if (count <= memory_space) {
      memcpy(memory_pos, data, count);
      memory_pos += count;
      memory_space -= count;
    }
  } else if (!test_mode) {
    destination->write(data, count);
  }
  unpacked_written += count;
  if (!skip_unpacked_crc) unpacked_crc = crc32_update(unpacked_crc, data, count);
  keep_responsive();
}
