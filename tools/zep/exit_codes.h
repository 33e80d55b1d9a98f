// The exit codes of zep, the same as the installer's, with what each means
// for zep; help, man page and README show this one table.
#pragma once

#include <cstddef>

struct ExitCodeSpec {
  int code;
  const char* meaning;
};

extern const ExitCodeSpec EXIT_CODE_SPECS[];
extern const size_t EXIT_CODE_COUNT;

// Exit code for a command line that cannot be used.
constexpr int EXIT_USAGE = 2;
