// zep list: a table of the archive's entries.
#include <cstdio>
#include <string>

#include "archive/archive_reader.h"
#include "commands.h"
#include "extract/comment.h"
#include "platform/charset.h"
#include "platform/error_state.h"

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
  u64 total_size = 0, total_packed = 0;
  unsigned files = 0, folders = 0;
  while (archive.ReadNextHeader() != 0 && archive.current_block_type() != BLOCK_END) {
    if (archive.current_block_type() == BLOCK_FILE) {
      EntryHead& e = archive.file_head;
      const TimeRecord& t = e.mtime;
      char when[32];
      std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                    t.second);
      bool folder = e.is_directory();
      std::string ratio =
          folder || e.full_unp_size == 0 ? "" : std::to_string(e.full_pack_size * 100 / e.full_unp_size) + "%";
      std::printf("%-4s %14llu %14llu %6s %-8s %-19s %08X %s\n", attributes_text(e.attributes).c_str(),
                  static_cast<unsigned long long>(e.full_unp_size), static_cast<unsigned long long>(e.full_pack_size),
                  ratio.c_str(), method_name(e).c_str(), when, e.file_crc, display_name(e).c_str());
      total_size += e.full_unp_size;
      total_packed += e.full_pack_size;
      (folder ? folders : files)++;
    }
    archive.SkipToNextBlock();
  }
  std::printf("%u files, %u folders, %llu bytes, %llu packed\n", files, folders,
              static_cast<unsigned long long>(total_size), static_cast<unsigned long long>(total_packed));
  return error_state.exit_code;
}
