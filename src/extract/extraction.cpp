#include "extract/extraction.h"

#include "archive/archive_reader.h"
#include "archive/volume.h"
#include "extract/ntfs_records.h"
#include "extract/options.h"
#include "extract/output_file.h"
#include "platform/charset.h"
#include "platform/dirs.h"
#include "platform/error_state.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/wildcard.h"
#include "unpack/decompressor.h"

using namespace zep;

namespace {

constexpr u32 STORED_BLOCK = 65536;

// Output space is reserved only for plausible sizes, so a damaged header
// cannot make a huge file.
bool should_reserve(const EntryHead& entry, ArchiveReader& archive) {
  if (archive.broken_header()) return false;
  if (entry.full_pack_size * 2048 <= entry.full_unp_size) return false;
  return entry.full_unp_size < 100000000 || u64(archive.length()) > entry.full_pack_size;
}

bool matches_masks(ExtractOptions& options, const char* name) {
  const char* mask;
  options.masks.rewind();
  while (options.masks.get_next(&mask))
    if (mask_matches(mask, name)) return true;
  return false;
}

// Builds the output names: destination + working name (and the wide forms).
// False when either does not fit in a name buffer: a name cut short would
// create some other file.
bool make_output_names(ExtractionContext& context, ExtractOptions& options, const char* name, const wchar* wide,
                       bool has_wide) {
  if (strlen(options.dest_path) + strlen(name) >= size_t(NAME_SIZE)) return false;
  copy_text(context.output_name, options.dest_path, NAME_SIZE);
  append_text(context.output_name, name, NAME_SIZE);
  context.output_wide_name[0] = 0;
  if (!has_wide) return true;
  if (options.dest_path_wide[0])
    copy_text(context.output_wide_name, options.dest_path_wide, NAME_SIZE);
  else if (!to_wide(options.dest_path, context.output_wide_name, NAME_SIZE))
    context.output_wide_name[0] = 0;
  if (wide_length(context.output_wide_name) + wide_length(wide) >= size_t(NAME_SIZE)) return false;
  append_text(context.output_wide_name, wide, NAME_SIZE);
  return true;
}

// Names the output of an entry to extract, or reports why it has none. A name
// that leaves nothing below the destination names the destination itself:
// nothing to create for a folder, a damaged header for a file. A name too
// long to join to the destination cannot be created.
bool name_output(ExtractionContext& context, ExtractOptions& options, const EntryHead& entry, const char* name,
                 const wchar* wide) {
  if (!name[0]) {
    if (entry.is_directory()) return false;
    log_error(MSG_HEADER_CORRUPT, entry.name[0] ? entry.name : "???");
    SetExitCode(EXIT_CRC);
    return false;
  }
  if (make_output_names(context, options, name, wide, entry.flags & ENTRY_UNICODE)) return true;
  // The whole name, for the report: both parts fit in twice a name buffer.
  char whole[2 * NAME_SIZE];
  copy_text(whole, options.dest_path, sizeof whole);
  append_text(whole, name, sizeof whole);
  log_error(entry.is_directory() ? MSG_CANNOT_CREATE_FOLDER : MSG_CANNOT_CREATE, whole);
  SetExitCode(EXIT_CREATE);
  return false;
}

void extract_folder(ExtractionContext& context, ExtractOptions& options, EntryHead& entry) {
  context.entries_processed++;
  if (options.command == 'T') return;
  char* name = context.output_name;
  wchar* wide = context.output_wide_name;
  // No link below the destination is gone through; one in the folder's place
  // is an object like a file there, never a folder to go into.
  int given_folders = folder_count(options.dest_path);
  bool reachable = !link_on_the_way(name, wide, given_folders);
  u32 found = reachable ? get_file_attributes(name, wide) : os::INVALID_ATTRIBUTES;
  bool existed_as_folder = is_dir_attribute(found) && !is_link_attribute(found);
  bool created = reachable && make_dir(name, wide, entry.attributes) == MKDIR_OK;
  if (reachable && !created) {
    u32 attributes = get_file_attributes(name, wide);
    if (attributes != os::INVALID_ATTRIBUTES && (!is_dir_attribute(attributes) || is_link_attribute(attributes)))
      CreateOutputFile(options, nullptr, name, entry.dos_time, entry.full_unp_size, nullptr, wide);
    created = create_path(name, wide, true, given_folders) && make_dir(name, wide, entry.attributes) == MKDIR_OK;
  }
  if (created) {
    context.service_target_valid = true;
  } else if (existed_as_folder) {
    set_file_attributes(name, wide, entry.attributes);
    context.service_target_valid = true;
  } else {
    log_error(MSG_CANNOT_CREATE_FOLDER, name);
    SetExitCode(EXIT_CREATE);
  }
  if (context.service_target_valid && options.set_mtime) set_dir_times(name, &entry.mtime, nullptr, nullptr);
}

// Creates the output file, with one repair attempt for unusable names.
bool create_output(ExtractionContext& context, ExtractOptions& options, EntryHead& entry, File& output) {
  bool skipped = false;
  char* name = context.output_name;
  if (CreateOutputFile(options, &output, name, entry.dos_time, entry.full_unp_size, &skipped, context.output_wide_name))
    return true;
  if (skipped) return false;
  report_create_error(name);
  SetExitCode(EXIT_CREATE);
  if (is_valid_name(name)) return false;
  make_name_usable(name, true);
  create_path(name, nullptr, true, folder_count(options.dest_path));
  if (CreateOutputFile(options, &output, name, entry.dos_time, entry.full_unp_size, &skipped, nullptr)) return true;
  report_create_error(name);
  SetExitCode(EXIT_CREATE);
  return false;
}

// The working name of an entry: converted to the ANSI code page, taken from
// the wide name when that converts to a valid one, made safe to join to the
// destination. True when the entry matches the masks.
bool take_entry_names(ExtractOptions& options, EntryHead& entry, char* name, wchar* wide) {
  oem_to_ansi(entry.name, entry.name);
  copy_text(name, entry.name, NAME_SIZE);
  bool matched = matches_masks(options, name);
  wide[0] = 0;
  if (entry.flags & ENTRY_UNICODE) {
    safe_relative_path_wide(entry.wide_name, wide);
    char converted[NAME_SIZE];
    if (to_narrow(wide, converted, NAME_SIZE) && is_valid_name(converted)) copy_text(name, converted, NAME_SIZE);
  }
  safe_relative_path(name, name);
  return matched;
}

// Runs the entry's packed data through the pipeline into output (or nowhere
// when testing or skipping), then judges the CRC and finishes the file.
void unpack_entry(ExtractionContext& context, const ExtractOptions& options, ArchiveReader& archive, const char* name,
                  File& output, bool test_mode, bool skip_solid) {
  EntryHead& entry = archive.file_head;
  DataPipeline& pipeline = context.pipeline;
  pipeline.start_entry(archive, entry, options.password);
  if (!test_mode) pipeline.write_to_file(output);
  if (skip_solid) pipeline.skip_checksum();
  if (!test_mode && should_reserve(entry, archive)) output.reserve_size(entry.full_unp_size);

  if (!(entry.flags & ENTRY_SPLIT_BEFORE)) {
    if (entry.method == METHOD_STORE) {
      copy_stored_data(pipeline, entry.full_unp_size);
    } else {
      context.decompressor().decode_file(entry.unp_ver, entry.flags & ENTRY_SOLID, i64(entry.full_unp_size));
    }
  }
  if (archive.is_open()) archive.SkipToNextBlock();
  // The header now in hand is that of the entry's last part read.
  context.continues_in_next_volume = entry.flags & ENTRY_SPLIT_AFTER;

  // Fewer or more bytes than the header declares is damage as a CRC failure
  // is, even when the bytes that came check out. A split entry is judged only
  // by its last part's header: any other holds the CRC of one part's packed
  // data, which a stored file's first part matches.
  bool whole = (entry.unknown_size || pipeline.unpacked_written() == entry.full_unp_size) &&
               pipeline.reached_last_part() && !(entry.flags & ENTRY_SPLIT_AFTER);
  bool crc_failed = false;
  if (!skip_solid && (pipeline.unpacked_crc() != entry.file_crc || !whole)) {
    log_error((entry.flags & ENTRY_ENCRYPTED) ? MSG_ENCRYPTED_CRC_FAILED : MSG_CRC_FAILED, name);
    SetExitCode(EXIT_CRC);
    crc_failed = true;
  }
  // A file that failed stays open and is deleted with its File.
  if (!test_mode && !crc_failed) {
    if (options.set_mtime) output.set_times(&entry.mtime, nullptr, nullptr);
    output.close();
    output.set_attributes(entry.attributes);
    context.service_target_valid = true;
  }
}

bool process_file_header(ExtractionContext& context, ExtractOptions& options, ArchiveReader& archive) {
  EntryHead& entry = archive.file_head;
  context.service_target_valid = false;
  if (context.authenticity_seen) return false;

  char name[NAME_SIZE];
  wchar wide[NAME_SIZE];
  bool matched = take_entry_names(options, entry, name, wide);
  if (entry.is_volume_label()) {
    archive.SkipToNextBlock();
    return true;
  }
  if (entry.flags & ENTRY_VERSION) matched = false;
  entry.normalise_attributes();
  context.continues_in_next_volume = entry.flags & ENTRY_SPLIT_AFTER;
  archive.seek(i64(archive.data_position()), os::FROM_BEGIN);

  bool extract = false;
  if (matched || archive.is_solid()) {
    // Unmatched files of a solid archive are decoded without output, to keep the window.
    bool skip_solid = !matched;
    if (!report_file(name, skip_solid)) return false;
    if ((entry.flags & ENTRY_ENCRYPTED) && !options.password[0] && !ask_password(options.password, name)) {
      count_error();
      log_error_always(MSG_WRONG_PASSWORD, name);
      return false;
    }
    extract = !skip_solid && !(entry.flags & ENTRY_SPLIT_BEFORE) && name_output(context, options, entry, name, wide);
    if (entry.unp_ver != UNPACK_VERSION && entry.unp_ver != UNPACK_VERSION_SHA_COPY && entry.method != METHOD_STORE) {
      log_error(MSG_UNKNOWN_METHOD, name);
      extract = false;
      SetExitCode(EXIT_WARNING);
    }
    if (entry.is_directory()) {
      if (extract) extract_folder(context, options, entry);
      // A damaged header may call a file with data a folder.
      archive.SkipToNextBlock();
      return true;
    }

    bool testing = options.command == 'T';
    File output;
    if (extract && !testing && !create_output(context, options, entry, output)) extract = false;
    if (!extract && archive.is_solid()) {
      skip_solid = true;
      extract = true;
    }
    if (extract) {
      bool test_mode = skip_solid || testing;
      if (!skip_solid) {
        if (!test_mode && output.is_device()) report_write_error(context.output_name);
        context.entries_processed++;
      }
      unpack_entry(context, options, archive, name, output, test_mode, skip_solid);
    }
  }

  if (context.pipeline.next_volume_missing() || !archive.is_open()) return false;
  if (!extract) archive.SkipToNextBlock();
  return true;
}

}  // namespace

ExtractionContext::ExtractionContext() = default;

ExtractionContext::~ExtractionContext() { delete decompressor_; }

Decompressor& ExtractionContext::decompressor() {
  if (!decompressor_) decompressor_ = new Decompressor(pipeline, pipeline);
  return *decompressor_;
}

void copy_stored_data(DataPipeline& pipeline, u64 expected) {
  u8* buffer = static_cast<u8*>(mem_alloc(STORED_BLOCK));
  if (!buffer) report_out_of_memory();
  for (;;) {
    i32 n = pipeline.read_packed(buffer, STORED_BLOCK);
    if (n <= 0) break;
    u32 count = u64(n) < expected ? u32(n) : u32(expected);
    pipeline.write_unpacked(buffer, count);
    expected -= count;
  }
  mem_free(buffer);
}

bool ProcessHeader(ExtractionContext& context, ExtractOptions& options, ArchiveReader& archive, int size) {
  if (size == 0) {
    if (!context.continues_in_next_volume) return false;
    if (!SwitchToNextVolume(archive)) {
      SetExitCode(EXIT_WARNING);
      return false;
    }
    context.authenticity_seen = false;
  }
  switch (archive.current_block_type()) {
    case BLOCK_FILE:
      return process_file_header(context, options, archive);
    case BLOCK_OLD_AUTHENTICITY:
    case BLOCK_OLD_SIGNATURE:
      context.authenticity_seen = true;
      break;
    case BLOCK_SERVICE:
      if (strcmp(archive.service_head.name, SERVICE_AUTHENTICITY) == 0) context.authenticity_seen = true;
      if (context.service_target_valid)
        ApplyServiceRecord(options, archive, context.output_name,
                           context.output_wide_name[0] ? context.output_wide_name : nullptr);
      break;
    case BLOCK_END:
      if (!(archive.end_head.flags & END_NEXT_VOLUME)) return false;
      if (!SwitchToNextVolume(archive)) {
        SetExitCode(EXIT_WARNING);
        return false;
      }
      context.authenticity_seen = false;
      archive.seek(i64(archive.current_block_position()), os::FROM_BEGIN);
      return true;
  }
  archive.SkipToNextBlock();
  return true;
}

void ExtractOneArchive(ExtractionContext& context, ExtractOptions& options, const char* name, const wchar* wide_name) {
  ArchiveReader archive(options.password);
  if (!archive.open_or_report(name, wide_name)) {
    SetExitCode(EXIT_OPEN);
    return;
  }
  if (!archive.VerifyArchive(true)) {
    if (extension_is(name, "zep")) SetExitCode(EXIT_WARNING);
    return;
  }
  if (!archive.is_open()) return;

  context.pipeline.set_archive_size(u64(archive.length()));
  context.continues_in_next_volume = false;
  context.service_target_valid = false;
  context.authenticity_seen = false;

  int size = archive.ReadNextHeader();
  while (ProcessHeader(context, options, archive, size)) size = archive.ReadNextHeader();
}

void ExtractListedArchives(ExtractionContext& context, ExtractOptions& options) {
  const char* name;
  const wchar* wide;
  FindData found;
  options.archives.rewind();
  while (options.archives.get_next(&name, &wide))
    if (FindFile::find_file_info(name, wide, found)) context.total_archive_bytes += found.size;

  options.archives.rewind();
  while (options.archives.get_next(&name, &wide)) {
    ExtractOneArchive(context, options, name, wide[0] ? wide : nullptr);
    if (FindFile::find_file_info(name, wide, found)) context.processed_archive_bytes += found.size;
  }
  if (context.entries_processed == 0) SetExitCode(EXIT_WARNING);
}
