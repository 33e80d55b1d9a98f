// The installer stub that zep sfx puts in front of the archive: where it is
// found when not named, and the checks that it is ours and unused.
#pragma once

#include <string>

struct StubFile {
  std::string path;
  std::string where;  // how it was found, for -v
  std::string bytes;
  bool is_windows = false;  // false: a stub built for this host, for tests
};

// Finds and reads the stub: the one given, then $ZEP_STUB, zepsfx.exe beside
// zep, ../lib/zepora/zepsfx.exe from zep's folder (the installed layout), and
// the build tree's. False with a message when none is found or readable.
bool find_stub(const std::string& given, StubFile& stub, std::string& error);
// False with a message unless the stub is a 32-bit Windows GUI program of
// ours without a signature or anything appended (an archive) but a
// translation block for its dialogs. A stub built
// for this host (ELF) is taken as it is, for tests, when it holds no archive.
bool check_stub(StubFile& stub, std::string& error);
