// The subcommands of zep; each returns the process exit code.
#pragma once

#include "arguments.h"

class ConsoleOps;

int run_create(const Arguments& arguments, ConsoleOps& ops);
int run_sfx(const Arguments& arguments, ConsoleOps& ops);
int run_list(const Arguments& arguments, ConsoleOps& ops);
int run_extract(const Arguments& arguments, ConsoleOps& ops);
int run_test(const Arguments& arguments, ConsoleOps& ops);

// Exit code for a command line that cannot be used.
constexpr int EXIT_USAGE = 2;
