#include "script/script_reader.h"

#include "platform/memory.h"
#include "platform/shell.h"
#include "platform/text.h"

const char* read_raw_script_line(const char* position, char* line, char* value, bool* equals) {
  line[0] = 0;
  if (value) value[0] = 0;
  if (equals) *equals = false;
  if (!position || !*position) return nullptr;
  char* out = line;
  int length = 0;
  bool too_long = false;
  const char* p = position;
  for (; *p && *p != '\r' && *p != '\n'; p++) {
    if (value && out == line && *p == '=') {
      // The first '=' is not copied: the value begins after it.
      out[length] = 0;
      if (equals) *equals = true;
      out = value;
      length = 0;
      continue;
    }
    if (length == SCRIPT_LINE_SIZE - 1) {
      too_long = true;
      continue;  // the rest of the line is still consumed
    }
    out[length++] = *p;
  }
  out[length] = 0;
  // LF is consumed; CR with the character after it (the LF of CR LF); a CR
  // at the very end ends the text; NUL stays, ending the text next time.
  if (*p == '\n') {
    p++;
  } else if (*p == '\r') {
    p++;
    if (*p) p++;
  }
  if (too_long) {
    line[0] = 0;
    if (value) value[0] = 0;
    if (equals) *equals = false;
  }
  return p;
}

const char* read_script_line(const char* position, char* line, char* value, bool* equals) {
  const char* next = read_raw_script_line(position, line, value, equals);
  if (next && value && value[0]) {
    char expanded[SCRIPT_LINE_SIZE];
    if (os::expand_environment(value, expanded, SCRIPT_LINE_SIZE)) {
      copy_text(value, expanded, SCRIPT_LINE_SIZE);
    } else {
      // Cut, a destination or mask would name something else: the line is dropped.
      line[0] = 0;
      value[0] = 0;
    }
  }
  return next;
}

const char* split_script_field(const char* position, char* field) {
  field[0] = 0;
  if (!position || !*position) return nullptr;
  int length = 0;
  bool in_quotes = false;
  const char* p = position;
  for (; *p; p++) {
    if (*p == '"' && p[1] == '"') {
      // At the start of a field, "" before ',' or the end is an empty quoted field.
      bool empty_field = p == position && !in_quotes && (p[2] == ',' || p[2] == 0);
      if (!empty_field && length < SCRIPT_LINE_SIZE - 1) field[length++] = '"';
      p++;
      continue;
    }
    if (*p == '"') {
      // An opening quote needs a partner later in the value; alone it is a character.
      if (in_quotes || strchr(p + 1, '"')) {
        in_quotes = !in_quotes;
        continue;
      }
    } else if (*p == ',' && !in_quotes) {
      break;
    }
    if (length < SCRIPT_LINE_SIZE - 1) field[length++] = *p;
  }
  field[length] = 0;
  if (!*p) return nullptr;
  p++;  // the comma
  while (*p == ' ' || *p == '\t') p++;
  return p;
}

void split_script_fields(const char* value, ScriptFields& out) {
  out.count = 0;
  const char* p = value && *value ? value : nullptr;
  bool more = p != nullptr;
  for (int i = 0; i < SCRIPT_FIELDS; i++) {
    out.field[i][0] = 0;
    if (!more) continue;
    p = split_script_field(p, out.field[i]);
    out.count++;
    more = p != nullptr;
  }
  // Fields beyond the sixth are only counted, for the publisher's checks.
  char rest[SCRIPT_LINE_SIZE];
  while (more) {
    p = split_script_field(p, rest);
    out.count++;
    more = p != nullptr;
  }
}

char* read_text_block(const char* position) {
  char* block = static_cast<char*>(mem_alloc(TEXT_BLOCK_SIZE));
  if (!block) return nullptr;
  size_t length = 0;
  block[0] = 0;
  char* line = static_cast<char*>(mem_alloc(SCRIPT_LINE_SIZE));
  if (!line) {
    mem_free(block);
    return nullptr;
  }
  const char* p = position;
  while ((p = read_raw_script_line(p, line, nullptr, nullptr)) != nullptr) {
    if (length == 0 && line[0] == '{') continue;
    if (line[0] == '}') break;
    size_t line_length = strlen(line);
    // Past the block's size the rest is left out.
    if (length + line_length + 2 >= TEXT_BLOCK_SIZE) break;
    memcpy(block + length, line, line_length);
    length += line_length;
    while (length > 0 && block[length - 1] == ' ') length--;
    block[length++] = '\r';
    block[length++] = '\n';
    block[length] = 0;
  }
  mem_free(line);
  return block;
}
