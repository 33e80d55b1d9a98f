/*
 * Makes a POSIX symbolic link after turning backslashes into slashes; the folder flag is ignored.
 */
#include <unistd.h>

#include "support/links.h"

namespace {

std::string slashed(std::string name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

}  // namespace

bool make_link(const std::string& link, const std::string& target, bool) {
  return symlink(slashed(target).c_str(), slashed(link).c_str()) == 0;
}
