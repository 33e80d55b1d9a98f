// zep: the publisher's tool. Creates ZEP archives and installers, and lists,
// tests and extracts archives with the installer's own extraction code.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "console_ops.h"
#include "crypt/crc32.h"
#include "crypt/key_derivation.h"
#include "exit_codes.h"
#include "help_text.h"
#include "option_table.h"
#include "platform/charset.h"
#include "platform/error_state.h"
#include "platform/os.h"
#include "report.h"

namespace {

struct Command {
  const char* name;
  int (*run)(const Arguments&, ConsoleOps&);
};
const Command COMMANDS[] = {
    {"create", run_create}, {"sfx", run_sfx}, {"list", run_list}, {"test", run_test}, {"extract", run_extract}};

int print_text(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : EXIT_WRITE;
}

int run_standalone(const Arguments& args) {
  switch (args.standalone) {
    case Standalone::VERSION:
      return print_text("zep " ZEP_VERSION "\n");
    case Standalone::MAN_PAGE:
      return print_text(man_page());
    case Standalone::BASH_COMPLETION:
      return print_text(bash_completion());
    default:
      return print_text(global_help());
  }
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  std::string error;
  if (!parse_arguments(argc, argv, args, error)) {
    print_error(error);
    std::fprintf(stderr, "Try 'zep %s--help' for more information.\n",
                 args.command.empty() ? "" : (args.command + " ").c_str());
    return EXIT_USAGE;
  }
  if (args.standalone != Standalone::NONE) return run_standalone(args);
  if (args.command.empty()) {
    std::fputs(global_help().c_str(), stderr);
    return EXIT_USAGE;
  }
  if (args.help) return print_text(command_help(*find_command(args.command)));
  build_dbcs_table();
  build_crc_table();
  // Ctrl-C and termination requests set break_state; the long loops then end
  // the run with exit code 255 through the fatal exit, which removes what is unfinished.
  os::catch_interrupts(&break_state);
  ConsoleOps ops(args);
  if (!ops.load_password_source()) return EXIT_USAGE;
  int code = EXIT_USAGE;
  for (const Command& command : COMMANDS)
    if (args.command == command.name) code = command.run(args, ops);
  clear_key_cache();
  clear_password_cache();
  std::fflush(stdout);
  return code;
}
