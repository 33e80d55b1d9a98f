// Reading a whole input file (a stub, a script, an icon) into memory.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline bool read_whole_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}
