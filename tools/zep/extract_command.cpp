// zep extract and zep test: run the installer's extraction loop natively.
#include <cstdio>
#include <memory>
#include <string>

#include "commands.h"
#include "extract/extraction.h"
#include "extract/options.h"
#include "platform/dirs.h"
#include "platform/error_state.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/user_ops.h"

namespace {

int run(const Arguments& args, char command) {
  if (args.operands.empty()) {
    std::fprintf(stderr, "zep: usage: zep %s [options] ARCHIVE [MASK...]\n", command == 'T' ? "test" : "extract");
    return EXIT_USAGE;
  }
  auto options = std::make_unique<ExtractOptions>();
  options->command = command;
  options->archives.add(args.operands[0].c_str());
  for (size_t i = 1; i < args.operands.size(); i++) options->masks.add(args.operands[i].c_str());
  if (args.operands.size() == 1) options->masks.add("*");

  if (command == 'X' && !args.output.empty()) {
    char dest[NAME_SIZE];
    copy_text(dest, args.output.c_str(), NAME_SIZE - 1);
    slashes_to_backslashes(dest, nullptr, 0);
    if (!*dest || dest[strlen(dest) - 1] != '\\') append_text(dest, "\\", NAME_SIZE);
    create_path(dest, nullptr, false, folder_count(dest));  // the destination's own folders are the user's
    copy_text(options->dest_path, dest, NAME_SIZE);
  }

  auto context = std::make_unique<ExtractionContext>();
  ExtractListedArchives(*context, *options);
  if (context->entries_processed == 0 && error_count == 0)
    std::fprintf(stderr, "zep: %s: nothing %s (not a ZEP archive, or no entry matched)\n", args.operands[0].c_str(),
                 command == 'T' ? "tested" : "extracted");
  else if (!args.quiet)
    std::printf("%u entries %s, %d error%s\n", context->entries_processed, command == 'T' ? "tested" : "extracted",
                error_count, error_count == 1 ? "" : "s");
  return error_state.exit_code;
}

}  // namespace

int run_extract(const Arguments& args, ConsoleOps&) { return run(args, 'X'); }
int run_test(const Arguments& args, ConsoleOps&) { return run(args, 'T'); }
