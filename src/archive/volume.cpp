#include "archive/volume.h"

#include "archive/archive_reader.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/user_ops.h"

using namespace zep;

bool SwitchToNextVolume(ArchiveReader& archive) {
  u8 type = archive.current_block_type();
  EntryHead& interrupted = type == BLOCK_SERVICE ? archive.service_head : archive.file_head;
  bool split = (type == BLOCK_FILE || type == BLOCK_SERVICE) && (interrupted.flags & ENTRY_SPLIT_AFTER);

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
    log_error(MSG_VOLUME_ABSENT);
    archive.open(previous_name, previous_wide);
    archive.seek(position, os::FROM_BEGIN);
    return false;
  }

  archive.verify_or_end(true);
  log_message(MSG_EXTRACTING_FROM, point_to_name(name));

  if (split)
    archive.FindBlockOfType(type);
  else
    archive.ReadNextHeader();

  if (archive.current_block_type() == BLOCK_FILE) {
    archive.file_head.normalise_attributes();
    archive.seek(i64(archive.data_position()), os::FROM_BEGIN);
  }

  return true;
}
