// zep: the publisher's tool. Creates ZEP archives and installers, and lists,
// tests and extracts archives with the installer's own extraction code.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "console_ops.h"
#include "crypt/crc32.h"
#include "crypt/key_derivation.h"
#include "platform/charset.h"
#include "platform/os.h"

namespace {

// The help text is printed exactly as written here.
const char HELP[] =
    "usage: zep COMMAND [options] ...\n"
    "\n"
    "commands:\n"
    "  create ARCHIVE PATH...      pack files and folders into a new archive\n"
    "  sfx -o SETUP.exe PATH...    build an installer: stub + archive, --script as its script\n"
    "  list ARCHIVE                show the entries\n"
    "  test ARCHIVE [MASK...]      check every entry's data without writing\n"
    "  extract ARCHIVE [MASK...]   extract into the current folder or -o DIR\n"
    "\n"
    "options for create and sfx:\n"
    "  -m N, --level N     0 store, 1 fastest ... 5 best (default 3)\n"
    "  --solid             one compressed stream across all files\n"
    "  --no-filters        no x86, image, sound, table or text filters\n"
    "  --method M          auto (default), lz or ppmd: auto tries the PPMd text model\n"
    "                      on each file at levels 3-5 and keeps it where it packs smaller\n"
    "  --ppm-order N       PPMd model order, 2-16 or 19, 22 ... 64 (default 8; 16 at level 5)\n"
    "  --ppm-memory MB     PPMd model memory, 1-256 (default 64; 128 at level 5);\n"
    "                      the installer needs as much to extract\n"
    "  --threads N         threads at levels 4-5, 1-64 (default: one per processor);\n"
    "                      the archive is the same whatever the number\n"
    "  -C DIR              take the paths relative to DIR (\".\" packs its contents)\n"
    "  --comment FILE      archive comment (create)\n"
    "  --script FILE       installer script, stored as the comment (sfx)\n"
    "  --comment-utf16     store the comment as UTF-16\n"
    "  --stub FILE         the installer stub (sfx; default: $ZEP_STUB)\n"
    "  --strict            script warnings are errors: no installer is written (sfx)\n"
    "  --ctime, --atime    also store creation and access times\n"
    "  --follow-links      pack what every symbolic link leads to, even outside the packed folders\n"
    "  -p, --password, --password-file F, --password-env VAR\n"
    "                      encrypt file data with a password (asked twice on a terminal)\n"
    "  --encrypt-headers   encrypt names and the comment too\n"
    "  --legacy-key-derivation  version 29 keys, for readers without version 36\n"
    "  --volume-size SIZE  split into volumes of SIZE bytes (k, m, g: KiB, MiB, GiB); an installer\n"
    "                      is the first volume: name.part1.exe, name.part2.zep ...\n"
    "  --old-volume-names  name the volumes name.exe (or .zep), name.z00, name.z01 ...\n"
    "  --stream PATH:NAME=FILE  store FILE as the NTFS stream NAME of the packed PATH\n"
    "  --acl PATH=FILE     store FILE (a self-relative security descriptor) for the packed PATH\n"
    "  -y                  replace an existing output file\n"
    "\n"
    "options for extract and test (a split archive is read from its first volume on):\n"
    "  -o DIR              destination folder (extract)\n"
    "  -y, --overwrite=always   replace existing files\n"
    "  -n, --overwrite=never    keep existing files (the default without a terminal)\n"
    "  -p, --password      ask for the password on the terminal\n"
    "  --password-file F   read the password from the first line of F\n"
    "  --password-env VAR  read the password from an environment variable\n"
    "  -q, --quiet         print errors only\n"
    "\n"
    "exit codes: 0 success, 1 warning, 2 fatal error or bad command line, 3 damaged data,\n"
    "5 write error, 6 open error, 8 out of memory, 9 create error, 255 user break\n";

// Each handler's return value becomes the process exit code.
struct Command {
  const char* name;
  int (*run)(const Arguments&, ConsoleOps&);
};
// A command name is found by scanning this table in order. The first match runs.
const Command COMMANDS[] = {
    {"create", run_create}, {"sfx", run_sfx}, {"list", run_list}, {"test", run_test}, {"extract", run_extract}};

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  std::string error;
  // A bad command line is reported before anything else is set up.
  if (!parse_arguments(argc, argv, args, error)) {
    std::fprintf(stderr, "zep: %s\n", error.c_str());
    return EXIT_USAGE;
  }
  // With no command and no --help, this is a usage error: the help goes to stderr and the exit
  // code is EXIT_USAGE. "zep --help" or "zep help" prints it to stdout and returns 0. For example,
  // plain "zep" gives stderr and EXIT_USAGE.
  if (args.help || args.command.empty() || args.command == "help") {
    std::fputs(HELP, args.command.empty() && !args.help ? stderr : stdout);
    return args.command.empty() && !args.help ? EXIT_USAGE : 0;
  }
  // The character set and CRC tables are built only after the help and usage exits, so those paths
  // skip the work. They are ready before any command runs.
  build_dbcs_table();
  build_crc_table();
  ConsoleOps ops(args);
  // The password source is loaded before any command is dispatched. A failure here counts as a bad
  // command line.
  if (!ops.load_password_source()) return EXIT_USAGE;
  for (const Command& command : COMMANDS)
    if (args.command == command.name) {
      // After the command, the key and password caches are cleared and stdout is flushed before
      // the command's own code is returned.
      int code = command.run(args, ops);
      clear_key_cache();
      clear_password_cache();
      std::fflush(stdout);
      return code;
    }
  // An unknown name gets here only after the tables are built and the password source is loaded.
  std::fprintf(stderr, "zep: unknown command %s (see zep --help)\n", args.command.c_str());
  return EXIT_USAGE;
}
