// zep's own messages, in one style: "zep: error: ..." and "zep: warning: ..."
// on stderr, notes on stdout; each clears the progress line first.
#pragma once

#include <string>

// -q keeps notes back; -v lets per-file notes through.
void set_output_level(bool quiet, bool verbose);
// When stdout carries an archive, notes go to stderr.
void set_notes_to_stderr();

void print_error(const std::string& text);
void print_warning(const std::string& text);
// A summary or other result line, shown unless -q.
void print_note(const std::string& text);
// A line for one file, shown with -v only.
void print_file_note(const std::string& text);
// A message of the installer's string table as zep shows it: starting in
// lower case, unless its first word is an abbreviation ("CRC failed").
std::string message_style(std::string text);
// A name in an archive, with / separators, as zep shows it on every platform.
std::string shown_name(std::string name);
