// zep list: a table (or JSON) of the archive's entries, across all its volumes.
#include <cstdio>
#include <memory>
#include <string>

#include "archive/archive_reader.h"
#include "archive/volume.h"
#include "commands.h"
#include "extract/comment.h"
#include "listing.h"
#include "platform/charset.h"
#include "platform/error_state.h"
#include "platform/text.h"
#include "report.h"
#include "spool_file.h"

using namespace zep;

namespace {

// The wide name is used only when the Unicode flag is set and it converts; otherwise the OEM name
// is converted to ANSI.
std::string display_name(EntryHead& entry) {
  char name[NAME_SIZE * 4];
  if ((entry.flags & ENTRY_UNICODE) && to_narrow(entry.wide_name, name, sizeof name)) return shown_name(name);
  oem_to_ansi(entry.name, name);
  return shown_name(name);
}

std::string method_name(const EntryHead& entry) {
  if (entry.is_directory()) return "folder";
  // Any method above METHOD_STORE is shown as its distance from it; for example, METHOD_STORE + 3
  // shows as "lz-3".
  return entry.method == METHOD_STORE ? "store" : "lz-" + std::to_string(entry.method - METHOD_STORE);
}

std::string time_text(const TimeRecord& t) {
  char text[32];
  // Produces the fixed 19-character form YYYY-MM-DD hh:mm:ss that fills the Modified column.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

ListedEntry listed(EntryHead& e, unsigned volume) {
  ListedEntry out;
  out.name = display_name(e);
  out.modified = time_text(e.mtime);
  out.method = method_name(e);
  out.size = e.full_unp_size;
  out.packed = e.full_pack_size;
  out.crc = e.file_crc;
  out.attributes = e.attributes;
  out.folder = e.is_directory();
  out.encrypted = e.flags & ENTRY_ENCRYPTED;
  out.solid = e.flags & ENTRY_SOLID;
  // Both volume fields start at the volume where the entry begins; read_listing moves last_volume
  // forward for continued parts.
  out.first_volume = out.last_volume = volume;
  return out;
}

ListedRecord listed_record(const EntryHead& record) {
  ListedRecord out;
  out.size = record.full_unp_size;
  // The kind stays empty for any name other than these two, and read_listing drops such records.
  if (strcmp(record.name, SERVICE_SECURITY) == 0) out.kind = "security";
  if (strcmp(record.name, SERVICE_STREAM) != 0) return out;
  out.kind = "stream";
  // The stream name is stored as little-endian UTF-16 units; an odd trailing byte is ignored. A
  // name that cannot be converted shows as "?".
  size_t units = record.service_data.size() / 2;
  WideArray wide(units + 1);
  le_bytes_to_wide(record.service_data.data(), wide.data(), units);
  wide[units] = 0;
  char name[NAME_SIZE * 4];
  out.name = to_narrow(wide.data(), name, sizeof name) ? name : "?";
  return out;
}

// Reads the entries; a file split across volumes is one entry.
void read_listing(ArchiveReader& archive, Listing& listing) {
  // This flag is what lets continuation parts in later volumes be merged into the entry they
  // belong to.
  bool pending = false;  // the last entry goes on in the next volume
  for (;;) {
    if (archive.ReadNextHeader() == 0) break;
    u8 type = archive.current_block_type();
    if (type == BLOCK_END) {
      // The next volume is opened as extraction opens it; a missing one ends the list.
      if (!(archive.end_head.flags & END_NEXT_VOLUME) || !SwitchToNextVolume(archive)) break;
      listing.volumes++;
      // After the switch, the reader returns to the start of the new volume's current block, so
      // the next header read begins there.
      archive.seek(i64(archive.current_block_position()), os::FROM_BEGIN);
      continue;
    }
    if (type == BLOCK_FILE) {
      EntryHead& e = archive.file_head;
      // A part marked as split before, arriving while a split is pending, joins the last entry.
      // For example, parts of 100, 100 and 50 packed bytes list as one entry of 250, with the CRC
      // of the last part.
      if (pending && (e.flags & ENTRY_SPLIT_BEFORE)) {
        ListedEntry& last = listing.entries.back();
        last.packed += e.full_pack_size;
        last.crc = e.file_crc;
        last.last_volume = listing.volumes;
      } else {
        listing.entries.push_back(listed(e, listing.volumes));
      }
      pending = e.flags & ENTRY_SPLIT_AFTER;
    } else if (type == BLOCK_SERVICE && !listing.entries.empty()) {
      ListedRecord record = listed_record(archive.service_head);
      if (!record.kind.empty()) listing.entries.back().records.push_back(record);
    }
    archive.SkipToNextBlock();
  }
}

std::string attributes_text(u32 attributes) {
  std::string text = "....";
  // Four fixed places are used: D, R, H and A. For example, attributes 0x21 give ".R.A".
  if (attributes & 0x10) text[0] = 'D';
  if (attributes & 0x01) text[1] = 'R';
  if (attributes & 0x02) text[2] = 'H';
  if (attributes & 0x20) text[3] = 'A';
  return text;
}

void print_table(const Listing& listing) {
  if (listing.has_comment)
    std::printf("%s:\n%s\n\n", listing.installer ? "Installer script" : "Comment", listing.comment.c_str());
  std::printf("%-4s %14s %14s %6s %-8s %-19s %-8s %s\n", "Attr", "Size", "Packed", "Ratio", "Method", "Modified",
              "CRC32", "Name");
  unsigned long long size = 0, packed = 0;
  unsigned files = 0, folders = 0;
  for (const ListedEntry& e : listing.entries) {
    // The ratio is a whole percent of the unpacked size, left blank for folders and empty files;
    // for example, 250 packed of 1000 shows as "25%".
    std::string ratio = e.folder || e.size == 0 ? "" : std::to_string(e.packed * 100 / e.size) + "%";
    // "+s" marks a solid entry and "*" an encrypted one.
    std::string method = e.method + (e.solid ? "+s" : "") + (e.encrypted ? "*" : "");
    std::printf("%-4s %14llu %14llu %6s %-8s %-19s %08X %s\n", attributes_text(e.attributes).c_str(),
                static_cast<unsigned long long>(e.size), static_cast<unsigned long long>(e.packed), ratio.c_str(),
                method.c_str(), e.modified.c_str(), e.crc, e.name.c_str());
    for (const ListedRecord& r : e.records)
      std::printf("%56s+ %s%s, %llu bytes\n", "", r.kind == "stream" ? "stream " : "security descriptor",
                  r.name.c_str(), static_cast<unsigned long long>(r.size));
    size += e.size;
    packed += e.packed;
    (e.folder ? folders : files)++;
  }
  std::printf("%u files, %u folders, %llu bytes, %llu packed", files, folders, size, packed);
  // The volume count is shown only for archives that span more than one volume.
  if (listing.volumes > 1) std::printf(", %u volumes", listing.volumes);
  std::printf("\n");
}

}  // namespace

int run_list(const Arguments& args, ConsoleOps&) {
  // Exactly one operand is accepted: the archive.
  if (args.operands.size() != 1) {
    print_error("usage: zep list [options] ARCHIVE");
    return EXIT_USAGE;
  }
  Listing listing;
  listing.archive = args.operands[0].text;
  std::unique_ptr<SpoolFile> spool;
  std::string path = archive_path_of(listing.archive, spool);
  if (path.empty()) return EXIT_OPEN;
  ArchiveReader archive;
  // A missing archive is an open error, as for test and extract; a file that
  // is there but no archive, a warning.
  if (!archive.open_or_report(path.c_str(), nullptr)) {
    SetExitCode(EXIT_OPEN);
    return error_state.exit_code;
  }
  archive.close();
  // The archive is opened twice. The first open tells a missing file (an open error) from a file
  // that is present but fails verification (a warning).
  if (!archive.open_and_verify(path.c_str(), nullptr)) {
    SetExitCode(EXIT_WARNING);
    return error_state.exit_code;
  }
  ByteArray comment;
  if (ReadArchiveComment(archive, comment, nullptr)) {
    listing.has_comment = true;
    listing.comment.assign(reinterpret_cast<const char*>(comment.data()), comment.size());
  }
  // A positive offset means the archive sits behind an installer stub, so the comment is labelled
  // as the installer's script.
  listing.installer = archive.sfx_offset() > 0;
  read_listing(archive, listing);
  // JSON goes to print_json; otherwise the table is printed, with the comment shown first when
  // there is one.
  if (args.json)
    print_json(listing);
  else
    print_table(listing);
  return error_state.exit_code;
}
