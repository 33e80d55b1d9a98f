/*
 * Checks an installer script line by line and returns warnings for what the installer would drop
 * or misread. check_script walks the lines with read_raw_script_line and numbers them from 1. It
 * passes each known command to check_command, which adds at most one warning, with the "N: "
 * prefix, to the shared list. Text without '=' and License open a block whose lines are skipped
 * unchecked until one whose keyword starts with '}'. A block still open at the end gives one last
 * warning at its opening line.
 */
#include "script_check.h"

#include <cstring>

#include "script/script_commands.h"
#include "script/script_reader.h"

namespace {

std::string trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n"), end = text.find_last_not_of(" \t\r\n");
  return begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
}

// Why a Path value can name no folder, or "" when it may.
std::string path_problem(const std::string& value) {
  std::string path = value;
  // A quoted value such as "C:\Apps" is checked without its quotes.
  if (!path.empty() && path[0] == '"') path.erase(0, 1);
  if (!path.empty() && path.back() == '"') path.pop_back();
  if (path.size() >= 1023) return "the folder name is too long";
  if (path.find_first_of("<>|*?\"") != std::string::npos) return "it holds a character no folder name may hold";
  // The search starts at index 2, so the colon of a drive letter as in C:\Apps passes while
  // C:\Apps:x is refused.
  size_t colon = path.find(':', 2);
  if (colon != std::string::npos) return "':' may only follow a drive letter";
  return "";
}

void check_command(ScriptCommand command, const std::string& value, bool equals, std::vector<std::string>& out,
                   const std::string& at) {
  const char* name = script_command_name(command);
  switch (command) {
    case CMD_PATH: {
      if (!equals) {
        out.push_back(at + "Path needs a folder after '='");
        break;
      }
      std::string problem = path_problem(value);
      if (!problem.empty()) out.push_back(at + "Path=" + value + " can never be a destination: " + problem);
      break;
    }
    case CMD_SETUP:
    case CMD_PRESETUP:
    case CMD_DELETE:
      if (trimmed(value).empty()) out.push_back(at + name + " needs a value after '='");
      break;
    case CMD_SHORTCUT: {
      ScriptFields fields;
      split_script_fields(value.c_str(), fields);
      // Too few and too many fields both give the count warning, so a bare folder with one field
      // is reported as having 1.
      if (fields.count < 2 || fields.count > SCRIPT_FIELDS)
        out.push_back(at + "Shortcut takes 2 to 6 fields (folder, target, subfolder, description, name, icon); " +
                      "this one has " + std::to_string(fields.count));
      else if (!fields.field[1][0])
        out.push_back(at + "Shortcut has no target (its second field)");
      break;
    }
    case CMD_OVERWRITE:
      // Only the first character is looked at: "1" and "10" pass, "3" warns, and an empty value
      // passes as none.
      if (!value.empty() && !strchr("012", value[0]))
        out.push_back(at + "Overwrite=" + value + " changes nothing: the value is 0, 1, 2 or none");
      break;
    default:
      break;
  }
}

}  // namespace

std::vector<std::string> check_script(const std::string& script) {
  std::vector<std::string> out;
  std::vector<char> keyword(SCRIPT_LINE_SIZE), value(SCRIPT_LINE_SIZE);
  int line_number = 0, block_start = 0;
  bool in_block = false;
  const char* p = script.c_str();
  const char* next;
  bool equals;
  while ((next = read_raw_script_line(p, keyword.data(), value.data(), &equals)) != nullptr) {
    line_number++;
    std::string at = std::to_string(line_number) + ": ";
    // The raw text is kept before p moves on, for the over-long test below.
    std::string line_text(p, size_t(next - p));
    p = next;
    if (in_block) {
      // Block lines are text; a command among them still acts, as intended or not.
      if (keyword[0] == '}') in_block = false;
      continue;
    }
    // No keyword and no '=' means the reader kept nothing of the line; if its raw text is not
    // blank, it is reported as an over-long line.
    if (!keyword[0] && !equals) {
      if (trimmed(line_text).size() > 0) out.push_back(at + "the line is longer than 4,095 characters and is ignored");
      continue;
    }
    ScriptCommand command = find_script_command(keyword.data());
    if (command == CMD_NONE) {
      std::string word = trimmed(keyword.data());
      if (word.empty() && !equals) continue;  // a blank line
      // Trimming finds a command whose name has blanks around it, so " Path" is matched as Path
      // and gets the no-blanks warning instead of unknown command.
      if (find_script_command(word.c_str()) != CMD_NONE)
        out.push_back(at + "'" + std::string(keyword.data()) + "' is not '" + word +
                      "': no blanks around a command's name; the line is ignored");
      else
        out.push_back(at + "unknown command '" + word + "'; the line is ignored");
      continue;
    }
    // The Text or License line itself is checked before its block starts.
    check_command(command, value.data(), equals, out, at);
    if ((command == CMD_TEXT && !equals) || command == CMD_LICENSE) {
      in_block = true;
      // Kept only for the warning when the script ends inside the block.
      block_start = line_number;
    }
  }
  if (in_block)
    out.push_back(std::to_string(block_start) + ": the text block has no closing '}' and takes the rest of the script");
  return out;
}
