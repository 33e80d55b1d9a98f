// zep's subcommands and options, described once: the parser, the help pages,
// the man page and the shell completion are all made from these tables, so
// they cannot disagree.
#pragma once

#include <string>

#include "arguments.h"

// Which subcommands an option belongs to.
enum CommandBit : unsigned {
  CMD_CREATE = 1,
  CMD_SFX = 2,
  CMD_LIST = 4,
  CMD_TEST = 8,
  CMD_EXTRACT = 16,
};
constexpr unsigned CMD_PACKING = CMD_CREATE | CMD_SFX;
constexpr unsigned CMD_READING = CMD_LIST | CMD_TEST | CMD_EXTRACT;
constexpr unsigned CMD_ALL = CMD_PACKING | CMD_READING;

struct CommandSpec {
  const char* name;
  CommandBit bit;
  const char* operands;  // e.g. "ARCHIVE PATH..."
  const char* summary;
};

struct OptionSpec {
  const char* long_name;   // without "--"; null for a short option only
  char short_name;         // 0 for a long option only
  const char* value_name;  // null for a flag
  unsigned commands;       // CommandBit set; 0 for the options that stand alone (--version)
  const char* help;
  // What completion offers for the value: "FILE", "DIR" or a list of words.
  const char* completion;
  // Stores the option (value is empty for a flag); false with a message in error.
  bool (*apply)(Arguments& args, const std::string& value, std::string& error);
};

extern const CommandSpec COMMAND_SPECS[];
extern const size_t COMMAND_COUNT;
extern const OptionSpec OPTION_SPECS[];
extern const size_t OPTION_COUNT;

const CommandSpec* find_command(const std::string& name);

// For range-based loops over the tables.
template <typename T>
struct TableRange {
  const T* first;
  size_t count;
  const T* begin() const { return first; }
  const T* end() const { return first + count; }
};
inline TableRange<CommandSpec> all_commands() { return {COMMAND_SPECS, COMMAND_COUNT}; }
inline TableRange<OptionSpec> all_options() { return {OPTION_SPECS, OPTION_COUNT}; }
// "-x" or "--long-name", both forms when the option has both.
std::string option_label(const OptionSpec& option);
