#include "archive/volume.h"

#include "archive/archive_reader.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/user_ops.h"

using namespace zep;

// The next volume's name in both forms, each named by the same rules: on NT
// the wide one finds volumes whose names the ANSI code page cannot hold. A
// missing wide form stays missing.
static void next_names(const char* name, const wchar* wide, bool old_numbering, char* next, wchar* next_wide) {
  copy_text(next, name, NAME_SIZE);
  next_volume_name(next, old_numbering);
  copy_text(next_wide, wide, NAME_SIZE);
  if (next_wide[0]) next_volume_name(next_wide, old_numbering);
}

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
  wchar wide[NAME_SIZE + 8];
  next_names(previous_name, previous_wide, old_numbering, name, wide);

  bool opened = archive.open(name, wide);
  for (bool first = true; !opened; first = false) {
    if (first) {
      char candidate[NAME_SIZE + 8];
      wchar wide_candidate[NAME_SIZE + 8];
      next_names(previous_name, previous_wide, true, candidate, wide_candidate);
      if (archive.open(candidate, wide_candidate)) {
        copy_text(name, candidate, NAME_SIZE);
        opened = true;
        break;
      }
    }
    // The name asked for is the narrow one; once the user gives another, it alone counts.
    char asked[NAME_SIZE + 8];
    copy_text(asked, name, NAME_SIZE);
    if (ask_next_volume(name) <= 0) break;
    if (strcmp(asked, name) != 0) wide[0] = 0;
    opened = archive.open(name, wide);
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
