#include "archive/volume.h"

#include "archive/archive_reader.h"
#include "extract/data_pipeline.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "ui/messages.h"
#include "ui/user_ops.h"

using namespace zep;

bool SwitchToNextVolume(ArchiveReader& archive, DataPipeline* pipeline, char /*command*/) {
  u8 type = archive.current_block_type();
  EntryHead& interrupted = type == BLOCK_SERVICE ? archive.service_head : archive.file_head;
  bool split = (type == BLOCK_FILE || type == BLOCK_SERVICE) && (interrupted.flags & ENTRY_SPLIT_AFTER);

  if (pipeline && split && interrupted.unp_ver >= 20 && interrupted.file_crc != 0xFFFFFFFF &&
      ~pipeline->packed_crc != interrupted.file_crc)
    log_error(load_message(MSG_PACKED_CRC_FAILED), interrupted.name);

  i64 position = archive.tell();
  char previous_name[NAME_SIZE];
  wchar previous_wide[NAME_SIZE];
  copy_text(previous_name, archive.name(), NAME_SIZE);
  copy_text(previous_wide, archive.wide_name(), NAME_SIZE);
  archive.close();

  bool old_numbering = !(archive.archive_head.flags & ARCHIVE_NEW_NUMBERING);
  char name[NAME_SIZE + 8];
  copy_text(name, previous_name, NAME_SIZE);
  next_volume_name(name, old_numbering);

  bool opened = archive.open(name, nullptr);
  for (bool first = true; !opened; first = false) {
    if (first) {
      char candidate[NAME_SIZE + 8];
      copy_text(candidate, previous_name, NAME_SIZE);
      next_volume_name(candidate, true);
      if (archive.open(candidate, nullptr)) {
        copy_text(name, candidate, NAME_SIZE);
        opened = true;
        break;
      }
    }
    if (ask_next_volume(name) <= 0) break;
    opened = archive.open(name, nullptr);
  }

  if (!opened) {
    log_error(load_message(MSG_VOLUME_ABSENT));
    archive.open(previous_name, previous_wide);
    archive.seek(position, os::FROM_BEGIN);
    return false;
  }

  archive.verify_or_end(true);
  log_message(load_message(MSG_EXTRACTING_FROM), point_to_name(name));

  if (split)
    archive.FindBlockOfType(type);
  else
    archive.ReadNextHeader();

  if (archive.current_block_type() == BLOCK_FILE) {
    archive.file_head.normalise_attributes();
    archive.seek(i64(archive.data_position()), os::FROM_BEGIN);
  }

  if (pipeline) {
    EntryHead& continued = type == BLOCK_SERVICE ? archive.service_head : archive.file_head;
    pipeline->continues_in_next_volume = continued.flags & ENTRY_SPLIT_AFTER;
    pipeline->packed_left = i64(continued.full_pack_size);
    pipeline->archive_size = u64(archive.length());
    pipeline->packed_read = 0;
    pipeline->packed_crc = 0xFFFFFFFF;
  }
  return true;
}
