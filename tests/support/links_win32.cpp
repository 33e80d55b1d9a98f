/*
 * Makes Windows symbolic links with backslashed names, allowing creation without the privilege,
 * and checks each link's attributes afterwards.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "support/links.h"

namespace {

// SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE: developer mode suffices.
constexpr DWORD ALLOW_UNPRIVILEGED = 0x2;

std::string backslashed(std::string name) {
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

}  // namespace

bool make_link(const std::string& link, const std::string& target, bool folder) {
  std::string name = backslashed(link);
  DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | ALLOW_UNPRIVILEGED;
  if (!CreateSymbolicLinkA(name.c_str(), backslashed(target).c_str(), flags)) return false;
  // Believed only when the link is there.
  DWORD attributes = GetFileAttributesA(name.c_str());
  // A reparse-point attribute is required, so a call that reports success without making a link
  // still returns false.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}
