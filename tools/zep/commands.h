// The subcommands of zep; each returns the process exit code.
#pragma once

#include "arguments.h"

int run_create(const Arguments& arguments);
int run_sfx(const Arguments& arguments);
int run_list(const Arguments& arguments);
int run_extract(const Arguments& arguments);
int run_test(const Arguments& arguments);

// Exit code for a command line that cannot be used.
constexpr int EXIT_USAGE = 2;
