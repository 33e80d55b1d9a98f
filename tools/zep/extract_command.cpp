// zep extract and zep test: run the installer's extraction loop natively.
#include <cstdio>
#include <memory>
#include <string>

#include "commands.h"
#include "console_ops.h"
#include "extract/extraction.h"
#include "extract/options.h"
#include "platform/dirs.h"
#include "platform/error_state.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/user_ops.h"
#include "report.h"
#include "spool_file.h"

namespace {

// Masks are written with / on every platform; the archive's separator is \.
std::string archive_mask(std::string mask) {
  while (mask.size() > 1 && mask.back() == '/') mask.pop_back();
  // Each slash becomes the archive's separator, and the loop above drops trailing slashes but
  // keeps a lone "/". For example, "docs/img/" becomes "docs\img".
  for (char& c : mask)
    if (c == '/') c = '\\';
  return mask;
}

// command is 'X' to extract or 'T' to test; it is stored in the options and picks the words used
// in messages.
int run(const Arguments& args, ConsoleOps& ops, char command) {
  bool testing = command == 'T';
  if (args.operands.empty()) {
    print_error(std::string("usage: zep ") + (testing ? "test" : "extract") + " [options] ARCHIVE [MASK...]");
    return EXIT_USAGE;
  }
  std::unique_ptr<SpoolFile> spool;
  // archive_path_of may copy the archive into a spool file held by spool, which lives until run
  // returns. An empty path means the problem has already been reported.
  std::string archive = archive_path_of(args.operands[0].text, spool);
  if (archive.empty()) return EXIT_OPEN;
  auto options = std::make_unique<ExtractOptions>();
  options->command = command;
  options->archives.add(archive.c_str());
  for (size_t i = 1; i < args.operands.size(); i++) options->masks.add(archive_mask(args.operands[i].text).c_str());
  // With no masks given, every entry matches.
  if (args.operands.size() == 1) options->masks.add("*");

  if (!testing && !args.output.empty()) {
    char dest[NAME_SIZE];
    copy_text(dest, args.output.c_str(), NAME_SIZE - 1);
    slashes_to_backslashes(dest, nullptr, 0);
    // The destination always ends in a separator; for example, "out" becomes "out\" and an empty
    // text becomes "\".
    if (!*dest || dest[strlen(dest) - 1] != '\\') append_text(dest, "\\", NAME_SIZE);
    create_path(dest, nullptr, false, folder_count(dest));  // the destination's own folders are the user's
    copy_text(options->dest_path, dest, NAME_SIZE);
  }

  auto context = std::make_unique<ExtractionContext>();
  ExtractListedArchives(*context, *options);
  unsigned entries = context->entries_processed;
  const char* done = testing ? "tested" : "extracted";
  // No entries and no errors means the file was not an archive or nothing matched, which is only a
  // warning. When errors occurred, they have already been reported.
  if (entries == 0 && error_count == 0) {
    print_warning(args.operands[0].text + ": nothing " + done + " (not a ZEP archive, or no entry matched)");
  } else if (entries > 0) {
    std::string summary = std::to_string(entries) + (entries == 1 ? " entry " : " entries ") + done;
    if (ops.failed_entries()) summary += ", " + std::to_string(ops.failed_entries()) + " failed";
    print_note(summary);
  }
  // The exit code gathered during extraction, including any code set by the error lines.
  return error_state.exit_code;
}

}  // namespace

int run_extract(const Arguments& args, ConsoleOps& ops) { return run(args, ops, 'X'); }
int run_test(const Arguments& args, ConsoleOps& ops) { return run(args, ops, 'T'); }
