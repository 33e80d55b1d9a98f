// Symbolic links made with the system's own calls, without the backend under test.
#pragma once

#include <string>

// Makes link lead to target, a folder one when folder is set; either name may
// use '\' or '/'. False where this system or user cannot make links: Windows
// without the privilege, or Wine, which reports success and makes none.
bool make_link(const std::string& link, const std::string& target, bool folder);
