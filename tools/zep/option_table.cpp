/*
 * Describes every zep subcommand and option in tables: names, value placeholder, the set of
 * commands it belongs to, help text, completion words and an apply function. Each apply function
 * checks the option's value and stores it into Arguments. It returns true, or false after fails()
 * has put a message into error. Flags return the value they assign; --no-filters negates its
 * assignment of false so that it still returns true. The numeric options go through parse_number
 * or parse_size, both of which turn bad or overflowing text into a value the caller rejects.
 * find_command and option_label read the tables for lookups and labels.
 */
#include "option_table.h"

#include <cstdlib>

#include "pack/ppm_encoder.h"
#include "unpack/ppm_model.h"

namespace {

// A size with an optional k, m or g suffix (powers of 1024); 0 when unusable.
uint64_t parse_size(const std::string& text) {
  size_t digits = 0;
  uint64_t value = 0;
  // Digits are read up to the first non-digit. Whatever follows is the suffix.
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    // Before multiplying, value must be at most (UINT64_MAX - 9) / 10, so that value * 10 + 9
    // cannot wrap. Any longer number gives 0.
    if (value > (UINT64_MAX - 9) / 10) return 0;
    value = value * 10 + uint64_t(text[digits++] - '0');
  }
  // Empty text, a lone suffix such as "k", or a leading sign or space gives 0.
  if (digits == 0) return 0;
  std::string suffix = text.substr(digits);
  // The suffix must be exactly one letter in either case. "kb", "1.5k" or "10 m" give -1, and so
  // 0.
  int shift = suffix.empty()                   ? 0
              : suffix == "k" || suffix == "K" ? 10
              : suffix == "m" || suffix == "M" ? 20
              : suffix == "g" || suffix == "G" ? 30
                                               : -1;
  // The shift may not push set bits out of the top. For example, "2g" gives 2 << 30 = 2147483648.
  // "0" also gives 0, which callers treat as unusable.
  if (shift < 0 || value > (UINT64_MAX >> shift)) return 0;
  return value << shift;
}

// A whole decimal number, or -1.
long parse_number(const std::string& text) {
  // At most nine digits keeps the value below 10^9, within any long, so atol cannot overflow. A
  // sign, a space or an empty string gives -1. "007" gives 7.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::atol(text.c_str());
}

// Stores the message and returns false, so that an apply function can end with return fails(...).
bool fails(std::string& error, const char* message) {
  error = message;
  return false;
}

using A = Arguments;
using S = const std::string;

}  // namespace

// These are the entries find_command searches by exact name. Each bit ties the command to the
// options whose commands mask includes it.
const CommandSpec COMMAND_SPECS[] = {
    {"create", CMD_CREATE, "ARCHIVE PATH...", "pack files and folders into a new archive (ARCHIVE - writes to stdout)"},
    {"sfx", CMD_SFX, "-o SETUP.exe PATH...",
     "build an installer: the stub, then an archive with --script as its script"},
    {"list", CMD_LIST, "ARCHIVE", "show the entries, the comment or installer script (ARCHIVE - reads stdin)"},
    {"test", CMD_TEST, "ARCHIVE [MASK...]", "check every entry's data without writing"},
    {"extract", CMD_EXTRACT, "ARCHIVE [MASK...]", "extract into the current folder or -C DIR (ARCHIVE - reads stdin)"},
};
// The count is derived from the array, so it follows any entry added or removed.
const size_t COMMAND_COUNT = sizeof COMMAND_SPECS / sizeof COMMAND_SPECS[0];

// clang-format off
const OptionSpec OPTION_SPECS[] = {
    {"help", 'h', nullptr, CMD_ALL, "show this help", nullptr,
     [](A& a, S&, std::string&) { return a.help = true; }},
    {"quiet", 'q', nullptr, CMD_ALL, "print errors only", nullptr,
     [](A& a, S&, std::string&) { return a.quiet = true; }},
    {"verbose", 'v', nullptr, CMD_ALL, "print a line for every file; sfx: say which stub is used", nullptr,
     [](A& a, S&, std::string&) { return a.verbose = true; }},
    {"level", 'm', "N", CMD_PACKING, "0 store, 1 fastest ... 5 best (default 3)", "0 1 2 3 4 5",
     [](A& a, S& v, std::string& e) {
       // Exactly one character from '0' to '5' is accepted. "05" and "" are rejected.
       if (v.size() != 1 || v[0] < '0' || v[0] > '5') return fails(e, "the level must be 0 (store) to 5 (best)");
       a.level = v[0] - '0';
       return true;
     }},
    {"solid", 0, nullptr, CMD_PACKING, "one compressed stream across all files", nullptr,
     [](A& a, S&, std::string&) { return a.solid = true; }},
    {"no-filters", 0, nullptr, CMD_PACKING, "no x86, image, sound, table or text filters", nullptr,
     [](A& a, S&, std::string&) { return !(a.filters = false); }},
    {"method", 0, "M", CMD_PACKING,
     "auto (default), lz or ppmd: auto tries the PPMd text model on each file at levels 3-5 and keeps it where it "
     "packs smaller", "auto lz ppmd",
     [](A& a, S& v, std::string& e) {
       // The value is stored exactly as given, after matching one of three exact words.
       if (v != "auto" && v != "lz" && v != "ppmd") return fails(e, "the method must be auto, lz or ppmd");
       a.method = v;
       return true;
     }},
    {"ppm-order", 0, "N", CMD_PACKING, "PPMd model order, 2-16 or 19, 22 ... 64 (default 8; 16 at level 5)", nullptr,
     [](A& a, S& v, std::string& e) {
       // parse_number's -1 rejects non-numbers before valid_ppm_order is asked. The cast to
       // unsigned is exact, because n is between 0 and 10^9.
       long n = parse_number(v);
       if (n < 0 || !pack::valid_ppm_order(unsigned(n)))
         return fails(e, "the PPMd order must be 2 to 16, or 19, 22 ... 64");
       a.ppm_order = unsigned(n);
       return true;
     }},
    {"ppm-memory", 0, "MB", CMD_PACKING,
     "PPMd model memory, 1-256 (default 64; 128 at level 5); the installer needs as much to extract", nullptr,
     [](A& a, S& v, std::string& e) {
       long n = parse_number(v);
       // The upper bound comes from ppm::MAX_MEMORY_MB. 0 is rejected along with the -1 of bad
       // text.
       if (n < 1 || n > long(ppm::MAX_MEMORY_MB)) return fails(e, "the PPMd memory must be 1 to 256 MB");
       a.ppm_memory_mb = unsigned(n);
       return true;
     }},
    {"threads", 0, "N", CMD_PACKING,
     "threads at levels 4-5, 1-64 (default: one per processor); the archive is the same whatever the number",
     nullptr,
     [](A& a, S& v, std::string& e) {
       long n = parse_number(v);
       // Only 1 to 64 is accepted, so 0 cannot be given to ask for the default; leaving the option
       // out does that.
       if (n < 1 || n > 64) return fails(e, "the threads must be 1 to 64");
       a.threads = unsigned(n);
       return true;
     }},
    {"directory", 'C', "DIR", CMD_PACKING | CMD_EXTRACT,
     "create, sfx: take the paths that follow relative to DIR (\".\" packs its contents); extract: the destination",
     "DIR",
     [](A& a, S& v, std::string& e) {
       // What -C sets depends on a.command when the option is applied. For extract it is the same
       // field as -o, so the later of -C and -o wins. For any other command it sets base_dir.
       if (v.empty()) return fails(e, "-C needs a folder");
       (a.command == "extract" ? a.output : a.base_dir) = v;
       return true;
     }},
    {"output", 'o', "PATH", CMD_SFX | CMD_EXTRACT, "sfx: the installer to write; extract: the destination folder",
     "FILE",
     [](A& a, S& v, std::string& e) {
       // An empty path is refused here, not left for the command to find.
       if (v.empty()) return fails(e, "-o needs a path");
       a.output = v;
       return true;
     }},
    {"comment", 0, "FILE", CMD_CREATE, "store FILE as the archive comment", "FILE",
     [](A& a, S& v, std::string&) { a.comment_file = v; return true; }},
    {"script", 0, "FILE", CMD_SFX, "the installer script, stored as the archive comment", "FILE",
     [](A& a, S& v, std::string&) { a.script = v; return true; }},
    {"comment-utf16", 0, nullptr, CMD_PACKING, "store the comment or script as UTF-16", nullptr,
     [](A& a, S&, std::string&) { return a.comment_utf16 = true; }},
    {"stub", 0, "FILE", CMD_SFX,
     "the installer stub (default: $ZEP_STUB, else zepsfx.exe beside zep, in ../lib/zepora or in the build tree; "
     "-v says which)",
     "FILE", [](A& a, S& v, std::string&) { a.stub = v; return true; }},
    {"icon", 0, "FILE.ico", CMD_SFX, "the installer's icon", "FILE",
     [](A& a, S& v, std::string&) { a.icon = v; return true; }},
    {"picture", 0, "FILE.bmp", CMD_SFX, "the side picture of the installer's dialog", "FILE",
     [](A& a, S& v, std::string&) { a.picture = v; return true; }},
    {"version-info", 0, "KEY=VALUE", CMD_SFX,
     "a text of the installer's version resource (ProductName, FileVersion, CompanyName ...); repeatable", nullptr,
     [](A& a, S& v, std::string&) { a.version_info.push_back(v); return true; }},
    {"mtime", 0, "DATE", CMD_PACKING,
     "store DATE (seconds since 1970, @N or YYYY-MM-DD[THH:MM[:SS]] UTC) as every time; without it "
     "$SOURCE_DATE_EPOCH caps the times stored",
     nullptr, [](A& a, S& v, std::string&) { a.mtime = v; return true; }},
    {"strict", 0, nullptr, CMD_PACKING,
     "names Windows cannot hold, and script warnings (sfx), are errors: nothing is written", nullptr,
     [](A& a, S&, std::string&) { return a.strict = true; }},
    {"ctime", 0, nullptr, CMD_PACKING, "also store creation times", nullptr,
     [](A& a, S&, std::string&) { return a.store_ctime = true; }},
    {"atime", 0, nullptr, CMD_PACKING, "also store access times", nullptr,
     [](A& a, S&, std::string&) { return a.store_atime = true; }},
    {"follow-links", 0, nullptr, CMD_PACKING, "pack what every symbolic link leads to, even outside the packed folders",
     nullptr, [](A& a, S&, std::string&) { return a.follow_links = true; }},
    {"password", 'p', nullptr, CMD_ALL,
     "ask for the password on the terminal (create, sfx: asked twice, and the data is encrypted)", nullptr,
     [](A& a, S&, std::string&) { return a.password_prompt = true; }},
    {"password-file", 0, "FILE", CMD_ALL, "read the password from the first line of FILE", "FILE",
     [](A& a, S& v, std::string&) { a.password_file = v; return true; }},
    {"password-env", 0, "VAR", CMD_ALL, "read the password from the environment variable VAR", nullptr,
     [](A& a, S& v, std::string&) { a.password_env = v; return true; }},
    {"encrypt-headers", 0, nullptr, CMD_PACKING, "encrypt names and the comment too", nullptr,
     [](A& a, S&, std::string&) { return a.encrypt_headers = true; }},
    {"legacy-key-derivation", 0, nullptr, CMD_PACKING, "version 29 keys, for readers without version 36", nullptr,
     [](A& a, S&, std::string&) { return a.legacy_key_derivation = true; }},
    {"volume-size", 0, "SIZE", CMD_PACKING,
     "split into volumes of SIZE bytes (k, m, g: KiB, MiB, GiB): name.part1.exe, name.part2.zep ...", nullptr,
     [](A& a, S& v, std::string& e) {
       // The size is stored first and then tested. 0, which covers both "0" and any text
       // parse_size refuses, is rejected.
       if ((a.volume_size = parse_size(v)) == 0)
         return fails(e, "the volume size must be a number of bytes, with k, m or g");
       return true;
     }},
    {"old-volume-names", 0, nullptr, CMD_PACKING, "name the volumes name.exe (or .zep), name.z00, name.z01 ...",
     nullptr, [](A& a, S&, std::string&) { return a.old_volume_names = true; }},
    {"stream", 0, "PATH:NAME=FILE", CMD_PACKING, "store FILE as the NTFS stream NAME of the packed PATH", nullptr,
     [](A& a, S& v, std::string&) { a.streams.push_back(v); return true; }},
    {"acl", 0, "PATH=FILE", CMD_PACKING, "store FILE (a self-relative security descriptor) for the packed PATH",
     nullptr, [](A& a, S& v, std::string&) { a.acls.push_back(v); return true; }},
    {nullptr, 'y', nullptr, CMD_PACKING | CMD_EXTRACT, "replace existing files (create, sfx: the output)", nullptr,
     [](A& a, S&, std::string&) { a.overwrite = Overwrite::ALWAYS; return true; }},
    {nullptr, 'n', nullptr, CMD_EXTRACT, "keep existing files (the default without a terminal)", nullptr,
     [](A& a, S&, std::string&) { a.overwrite = Overwrite::NEVER; return true; }},
    {"overwrite", 0, "WHEN", CMD_EXTRACT, "ask (on a terminal), always (-y) or never (-n) replace existing files",
     "ask always never",
     [](A& a, S& v, std::string& e) {
       // Only the three lowercase words are accepted. The last of -y, -n and --overwrite given
       // wins, since each overwrites a.overwrite.
       if (v == "ask") a.overwrite = Overwrite::ASK;
       else if (v == "always") a.overwrite = Overwrite::ALWAYS;
       else if (v == "never") a.overwrite = Overwrite::NEVER;
       else return fails(e, "--overwrite takes ask, always or never");
       return true;
     }},
    {"json", 0, nullptr, CMD_LIST, "print the listing as JSON", nullptr,
     [](A& a, S&, std::string&) { return a.json = true; }},
    {"version", 0, nullptr, 0, "print zep's version", nullptr,
     [](A& a, S&, std::string&) { a.standalone = Standalone::VERSION; return true; }},
    {"man", 0, nullptr, 0, "print the man page (roff)", nullptr,
     [](A& a, S&, std::string&) { a.standalone = Standalone::MAN_PAGE; return true; }},
    {"bash-completion", 0, nullptr, 0, "print the bash completion script", nullptr,
     [](A& a, S&, std::string&) { a.standalone = Standalone::BASH_COMPLETION; return true; }},
};
// clang-format on
const size_t OPTION_COUNT = sizeof OPTION_SPECS / sizeof OPTION_SPECS[0];

// An exact, case-sensitive match. nullptr for an unknown name.
const CommandSpec* find_command(const std::string& name) {
  for (const CommandSpec& c : COMMAND_SPECS)
    if (name == c.name) return &c;
  return nullptr;
}

// The short form comes first. For example, "quiet"/'q' gives "-q, --quiet", "solid" alone gives
// "--solid", and 'y' alone gives "-y".
std::string option_label(const OptionSpec& option) {
  std::string label;
  if (option.short_name) label = std::string("-") + option.short_name;
  if (option.long_name) label += (label.empty() ? "--" : ", --") + std::string(option.long_name);
  return label;
}
