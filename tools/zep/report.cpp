/*
 * Prints zep's messages. Errors and warnings go to stderr as "zep: error: ..." or "zep: warning:
 * ...". Notes go to stdout, or to stderr after set_notes_to_stderr, unless output is quiet. The
 * progress line is cleared before any message, so no text lands on the bar.
 */
#include "report.h"

#include <cctype>
#include <cstdio>

#include "progress_line.h"

namespace {

bool quiet_output = false;
bool verbose_lines = false;
std::FILE* notes = stdout;

void to_stderr(const char* kind, const std::string& text) {
  progress_line().clear();
  // stdout is flushed first, so notes written earlier appear before the error when both reach one
  // terminal.
  std::fflush(stdout);
  std::fprintf(stderr, "zep: %s: %s\n", kind, text.c_str());
}

}  // namespace

void set_output_level(bool quiet, bool verbose) {
  quiet_output = quiet;
  // Quiet overrides verbose.
  verbose_lines = verbose && !quiet;
}

void set_notes_to_stderr() { notes = stderr; }

void print_error(const std::string& text) { to_stderr("error", text); }
void print_warning(const std::string& text) { to_stderr("warning", text); }

void print_note(const std::string& text) {
  if (quiet_output) return;
  progress_line().clear();
  std::fprintf(notes, "%s\n", text.c_str());
  std::fflush(notes);
}

void print_file_note(const std::string& text) {
  if (verbose_lines) print_note(text);
}

// The first letter is lowered only when the second is not uppercase, so "Access denied" becomes
// "access denied" and "NTFS error" stays as it is.
std::string message_style(std::string text) {
  if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
      !std::isupper(static_cast<unsigned char>(text[1])))
    text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

std::string shown_name(std::string name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}
