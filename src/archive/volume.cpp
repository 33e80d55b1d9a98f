#include "archive/volume.h"

#include "archive/archive_reader.h"
#include "platform/charset.h"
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

// The next volume cannot be had: the previous one is open again where it was.
static bool back_to_previous(ArchiveReader& archive, const char* name, const wchar* wide, i64 position) {
  log_error(MSG_VOLUME_ABSENT);
  if (archive.open(name, wide[0] ? wide : nullptr)) archive.seek(position, os::FROM_BEGIN);
  return false;
}

// The header read in the new volume continues the interrupted entry: data
// from an earlier volume, under the same name. The extraction loop takes the
// name of a file it processes to the ANSI code page, the switch leaves a
// continuation's as stored: the new name matches in either form.
static bool is_continuation(const EntryHead& found, u8 type, const char* name) {
  if (!(found.flags & ENTRY_SPLIT_BEFORE)) return false;
  if (strcmp(found.name, name) == 0) return true;
  char converted[NAME_SIZE];
  oem_to_ansi(found.name, converted);
  return type == BLOCK_FILE && strcmp(converted, name) == 0;
}

bool SwitchToNextVolume(ArchiveReader& archive) {
  u8 type = archive.current_block_type();
  EntryHead& interrupted = type == BLOCK_SERVICE ? archive.service_head : archive.file_head;
  bool split = (type == BLOCK_FILE || type == BLOCK_SERVICE) && (interrupted.flags & ENTRY_SPLIT_AFTER);

  // Checking the new volume reads its headers into the same records.
  char entry_name[NAME_SIZE];
  copy_text(entry_name, interrupted.name, NAME_SIZE);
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
    // Only a confirmed answer goes on: a prompt that could not be shown is a Cancel.
    if (ask_next_volume(name) != 1) break;
    if (strcmp(asked, name) != 0) wide[0] = 0;
    opened = archive.open(name, wide);
  }

  if (!opened) return back_to_previous(archive, previous_name, previous_wide, position);

  archive.verify_or_end(true);
  log_message(MSG_EXTRACTING_FROM, point_to_name(name));

  if (split) {
    // A volume without the continuation (another set's, or a file chosen by
    // mistake) would leave the stale header in charge of the next reads.
    if (!archive.FindBlockOfType(type) || !is_continuation(interrupted, type, entry_name)) {
      archive.close();
      return back_to_previous(archive, previous_name, previous_wide, position);
    }
  } else {
    archive.ReadNextHeader();
  }

  if (archive.current_block_type() == BLOCK_FILE) {
    archive.file_head.normalise_attributes();
    archive.seek(i64(archive.data_position()), os::FROM_BEGIN);
  }

  return true;
}
