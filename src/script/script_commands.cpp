/*
 * Maps script keywords to ScriptCommand values and says in which passes each command acts, through
 * one table indexed by the enum. find_script_command turns a keyword into an index, and
 * command_acts_in tests that index against a pass mask.
 */
#include "script/script_commands.h"

#include "platform/charset.h"

namespace {

constexpr u32 EVERY_PASS = 0xFF;
// A pass code becomes its bit in a mask; PASS_FLAGS, code 7, is bit 128, so EVERY_PASS covers all
// eight passes.
constexpr u32 pass_bit(ScriptPass pass) { return 1u << pass; }

struct CommandEntry {
  const char* name;
  u32 passes;
};

// In ScriptCommand order: the first equal name wins.
const CommandEntry COMMANDS[] = {
    {"Delete", pass_bit(PASS_CLEANUP)},
    {"Text", pass_bit(PASS_DISPLAY)},
    {"Title", pass_bit(PASS_DISPLAY)},
    {"Path", pass_bit(PASS_DISPLAY)},
    {"Silent", EVERY_PASS},
    {"Overwrite", EVERY_PASS},
    {"Setup", pass_bit(PASS_SETUP)},
    {"TempMode", pass_bit(PASS_FLAGS) | pass_bit(PASS_TEMP_FOLDER)},
    {"License", pass_bit(PASS_LICENSE)},
    {"Presetup", pass_bit(PASS_PRE_EXTRACT)},
    {"ExtSign", 0},
    {"Shortcut", pass_bit(PASS_POST_EXTRACT)},
    {"SavePath", pass_bit(PASS_FLAGS)},
};
// Each enum value is an index into the table, so its order must match the enum.
static_assert(sizeof COMMANDS / sizeof COMMANDS[0] == CMD_NONE, "one entry per command");

}  // namespace

ScriptCommand find_script_command(const char* keyword) {
  for (int i = 0; i < CMD_NONE; i++)
    if (compare_nocase(keyword, COMMANDS[i].name) == 0) return ScriptCommand(i);
  return CMD_NONE;
}

// CMD_NONE, or any value past it, gets an empty name.
const char* script_command_name(ScriptCommand command) { return command < CMD_NONE ? COMMANDS[command].name : ""; }

bool command_acts_in(ScriptCommand command, ScriptPass pass) {
  return command < CMD_NONE && (COMMANDS[command].passes & pass_bit(pass)) != 0;
}
