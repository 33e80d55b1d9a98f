// Names that Windows cannot hold, or holds otherwise than they were packed:
// found while packing, so that no installer meets them on a user's machine.
#pragma once

#include <string>
#include <vector>

// Longest path Windows' ordinary file calls take, without its terminator;
// measured on the path inside the archive, as the destination before it varies.
constexpr size_t WINDOWS_PATH_LIMIT = 259;

// One line per problem, "NAME: why", in the order of names (archive names,
// backslash separators): reserved device names, forbidden and control
// characters, trailing dots and spaces, names that differ only in case, and
// paths past WINDOWS_PATH_LIMIT.
std::vector<std::string> windows_name_problems(const std::vector<std::u16string>& names);
