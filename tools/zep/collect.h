// The files and folders named on zep's command line, walked in a stable order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arguments.h"
#include "pack/archive_writer.h"

struct InputEntry {
  std::string disk_path;  // as the file system takes it
  std::u16string name;    // in the archive: relative, backslash separators
  bool is_dir = false;
  uint32_t attributes = 0;
  uint64_t size = 0;
  pack::FileTimes times;
};

// Collects the operands (each relative to its -C folder); folders bring their
// contents, sorted by name. Pipes, sockets and devices are skipped with a
// warning (exit code 1); a folder that cannot be read is reported (exit code
// 6) and kept, empty. A link inside a folder is taken as the file it leads to
// when that lies in the packed tree (the operands) and skipped with a warning
// otherwise, as is every link to a folder; with follow_links every link is
// followed except one back into a folder being walked. Operands are always
// followed. An operand that cannot be used ends it: 0 when all could, else
// the exit code with a message in error.
int collect_inputs(const std::vector<Operand>& operands, bool follow_links, std::vector<InputEntry>& out,
                   std::string& error);
