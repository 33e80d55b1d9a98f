// --icon, --picture and --version-info: the stub's resources made the
// installer's own before the archive is appended.
#pragma once

#include <string>

#include "arguments.h"

// Nothing to do without those options; false with a message when a file or
// a KEY=VALUE cannot be used.
bool apply_installer_resources(const Arguments& args, std::string& stub, std::string& error);
