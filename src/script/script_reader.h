// The installer script's syntax: lines, keyword and value, comma-separated
// fields and { } text blocks. The script is one terminated ANSI text.
#pragma once

#include "platform/base.h"

// A script line, a value after expansion and a field: at most 4,095 characters.
constexpr int SCRIPT_LINE_SIZE = 4096;
// A text block: at most 65,535 bytes.
constexpr int TEXT_BLOCK_SIZE = 65536;
constexpr int SCRIPT_FIELDS = 6;

// Reads the line at position into line (SCRIPT_LINE_SIZE) and returns the
// position after it, or null at the end of the text. When value is given
// (SCRIPT_LINE_SIZE), the first '=' splits the line: line keeps the keyword,
// value receives the rest with %NAME% references expanded, and equals says
// whether there was an '='. A line or value that does not fit is dropped
// whole (line and value empty) rather than cut into another meaning.
const char* read_script_line(const char* position, char* line, char* value, bool* equals);
// The same without the expansion: the value as written.
const char* read_raw_script_line(const char* position, char* line, char* value, bool* equals);

// Copies the field starting at position into field (SCRIPT_LINE_SIZE) and
// returns where the next one starts, or null when none is left.
const char* split_script_field(const char* position, char* field);

// The six fields of a value; missing ones are empty.
struct ScriptFields {
  char field[SCRIPT_FIELDS][SCRIPT_LINE_SIZE];
  // How many fields the value holds (0 for an empty value).
  int count;
};
void split_script_fields(const char* value, ScriptFields& out);

// The { } block on the lines from position on, as a new heap string (the
// caller frees it); null when it cannot be allocated.
char* read_text_block(const char* position);
