// The texts made from the option table: help pages, man page, completion.
#pragma once

#include <string>

#include "option_table.h"

std::string global_help();
std::string command_help(const CommandSpec& command);
// roff for man(1), section 1.
std::string man_page();
// A bash completion script for zep.
std::string bash_completion();
