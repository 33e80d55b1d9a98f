// zep list: a table of the archive's entries, across all its volumes.
#include <cstdio>
#include <string>

#include "archive/archive_reader.h"
#include "archive/volume.h"
#include "commands.h"
#include "extract/comment.h"
#include "platform/charset.h"
#include "platform/error_state.h"
#include "platform/text.h"

using namespace zep;

namespace {

std::string display_name(EntryHead& entry) {
  char name[NAME_SIZE * 4];
  if ((entry.flags & ENTRY_UNICODE) && to_narrow(entry.wide_name, name, sizeof name)) return name;
  oem_to_ansi(entry.name, name);
  return name;
}

std::string method_name(const EntryHead& entry) {
  if (entry.is_directory()) return "folder";
  std::string text = entry.method == METHOD_STORE ? "store" : "lz-" + std::to_string(entry.method - METHOD_STORE);
  if (entry.flags & ENTRY_SOLID) text += "+s";
  if (entry.flags & ENTRY_ENCRYPTED) text += "*";
  return text;
}

std::string attributes_text(u32 attributes) {
  std::string text = "....";
  if (attributes & 0x10) text[0] = 'D';
  if (attributes & 0x01) text[1] = 'R';
  if (attributes & 0x02) text[2] = 'H';
  if (attributes & 0x20) text[3] = 'A';
  return text;
}

struct Totals {
  u64 size = 0, packed = 0;
  unsigned files = 0, folders = 0, volumes = 1;
};

// One line of the table.
struct Row {
  std::string attributes, method, when, name;
  u64 size = 0, packed = 0;
  u32 crc = 0;
  bool folder = false;

  Row() = default;
  explicit Row(EntryHead& e)
      : attributes(attributes_text(e.attributes)),
        method(method_name(e)),
        name(display_name(e)),
        size(e.full_unp_size),
        packed(e.full_pack_size),
        crc(e.file_crc),
        folder(e.is_directory()) {
    const TimeRecord& t = e.mtime;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    when = text;
  }

  void print(Totals& totals) const {
    std::string ratio = folder || size == 0 ? "" : std::to_string(packed * 100 / size) + "%";
    std::printf("%-4s %14llu %14llu %6s %-8s %-19s %08X %s\n", attributes.c_str(),
                static_cast<unsigned long long>(size), static_cast<unsigned long long>(packed), ratio.c_str(),
                method.c_str(), when.c_str(), crc, name.c_str());
    totals.size += size;
    totals.packed += packed;
    (folder ? totals.folders : totals.files)++;
  }
};

// The streams and security descriptors of the entry above.
void print_record(const EntryHead& record) {
  unsigned long long size = record.full_unp_size;
  if (strcmp(record.name, SERVICE_SECURITY) == 0) std::printf("%56s+ security descriptor, %llu bytes\n", "", size);
  if (strcmp(record.name, SERVICE_STREAM) != 0) return;
  size_t units = record.service_data.size() / 2;
  WideArray wide(units + 1);
  le_bytes_to_wide(record.service_data.data(), wide.data(), units);
  wide[units] = 0;
  char name[NAME_SIZE * 4];
  if (!to_narrow(wide.data(), name, sizeof name)) copy_text(name, "?", sizeof name);
  std::printf("%56s+ stream %s, %llu bytes\n", "", name, size);
}

}  // namespace

int run_list(const Arguments& args, ConsoleOps&) {
  if (args.operands.size() != 1) {
    std::fprintf(stderr, "zep: usage: zep list ARCHIVE\n");
    return EXIT_USAGE;
  }
  ArchiveReader archive;
  if (!archive.open_and_verify(args.operands[0].c_str(), nullptr)) {
    SetExitCode(EXIT_WARNING);
    return error_state.exit_code;
  }
  ByteArray comment;
  // Behind a stub the comment is the installer's script.
  if (ReadArchiveComment(archive, comment, nullptr))
    std::printf("%s:\n%.*s\n\n", archive.sfx_offset() > 0 ? "Installer script" : "Comment", int(comment.size()),
                reinterpret_cast<const char*>(comment.data()));

  std::printf("%-4s %14s %14s %6s %-8s %-19s %-8s %s\n", "Attr", "Size", "Packed", "Ratio", "Method", "Modified",
              "CRC32", "Name");
  Totals totals;
  Row row;  // a file split across volumes is shown once, when its last part is read
  bool pending = false;
  for (;;) {
    if (archive.ReadNextHeader() == 0) break;
    u8 type = archive.current_block_type();
    if (type == BLOCK_END) {
      // The next volume is opened as extraction opens it; a missing one ends the list.
      if (!(archive.end_head.flags & END_NEXT_VOLUME) || !SwitchToNextVolume(archive)) break;
      totals.volumes++;
      archive.seek(i64(archive.current_block_position()), os::FROM_BEGIN);
      continue;
    }
    if (type == BLOCK_FILE) {
      EntryHead& e = archive.file_head;
      if (!pending || !(e.flags & ENTRY_SPLIT_BEFORE))
        row = Row(e);
      else
        row.packed += e.full_pack_size, row.crc = e.file_crc;
      pending = e.flags & ENTRY_SPLIT_AFTER;
      if (!pending) row.print(totals);
    } else if (type == BLOCK_SERVICE) {
      print_record(archive.service_head);
    }
    archive.SkipToNextBlock();
  }
  if (pending) row.print(totals);
  std::printf("%u files, %u folders, %llu bytes, %llu packed", totals.files, totals.folders,
              static_cast<unsigned long long>(totals.size), static_cast<unsigned long long>(totals.packed));
  if (totals.volumes > 1) std::printf(", %u volumes", totals.volumes);
  std::printf("\n");
  return error_state.exit_code;
}
