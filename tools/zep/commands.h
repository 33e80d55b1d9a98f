// The subcommands of zep; each returns the process exit code.
#pragma once

#include "arguments.h"
#include "exit_codes.h"

class ConsoleOps;

int run_create(const Arguments& arguments, ConsoleOps& ops);
int run_sfx(const Arguments& arguments, ConsoleOps& ops);
int run_list(const Arguments& arguments, ConsoleOps& ops);
int run_extract(const Arguments& arguments, ConsoleOps& ops);
int run_test(const Arguments& arguments, ConsoleOps& ops);
