// The command line of zep: a subcommand, its options and operands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class Overwrite { ASK, ALWAYS, NEVER };

// An operand with the folder it is relative to: the -C given before it.
struct Operand {
  std::string text;
  std::string base;  // empty: the current folder
};

// What stands alone instead of a subcommand.
enum class Standalone { NONE, HELP, VERSION, MAN_PAGE, BASH_COMPLETION };

struct Arguments {
  std::string command;
  std::vector<Operand> operands;
  Standalone standalone = Standalone::NONE;
  bool help = false;  // COMMAND --help
  bool quiet = false;
  bool verbose = false;

  // create and sfx
  int level = 3;
  bool solid = false;
  bool filters = true;
  std::string base_dir;  // the latest -C: the base of the operands that follow
  std::string comment_file;
  bool comment_utf16 = false;
  bool store_ctime = false;
  bool store_atime = false;
  std::string mtime;  // every stored time, for reproducible output
  std::string stub;
  std::string script;
  // the installer's own icon, side picture and version texts (sfx)
  std::string icon, picture;
  std::vector<std::string> version_info;  // KEY=VALUE
  bool strict = false;  // script and name warnings are errors
  bool encrypt_headers = false;
  bool legacy_key_derivation = false;
  bool follow_links = false;
  uint64_t volume_size = 0;  // 0: one file
  bool old_volume_names = false;
  std::vector<std::string> streams;  // PATH:NAME=FILE
  std::vector<std::string> acls;     // PATH=FILE
  // --method: "auto", "lz" or "ppmd"; 0 takes the level's PPMd defaults
  std::string method = "auto";
  unsigned ppm_order = 0;
  unsigned ppm_memory_mb = 0;
  unsigned threads = 0;  // 0: one per processor

  // sfx output, extract destination
  std::string output;
  Overwrite overwrite = Overwrite::ASK;

  // list
  bool json = false;

  // where a password comes from; never the command line itself
  bool password_prompt = false;
  std::string password_file;
  std::string password_env;
};

// False with a message in error when the command line is not usable.
bool parse_arguments(int argc, char** argv, Arguments& out, std::string& error);
