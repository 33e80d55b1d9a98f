/*
 * Writes an output through a temporary file beside its target, so the target is touched only once
 * the new file is complete. The caller checks the target with check_output_target, gets a
 * temporary from create_temporary_beside, writes and closes it, and then calls
 * put_output_in_place. Each failure is printed and sets the exit code to EXIT_CREATE.
 */
#include "output_target.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "interrupt_cleanup.h"
#include "platform/error_state.h"
#include "platform/file.h"
#include "platform/os.h"
#include "report.h"

namespace {

void report(const std::string& message) {
  print_error(message);
  SetExitCode(EXIT_CREATE);
}

std::string random_letters(int count) {
  static const char ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[16] = {};
  os::random_bytes(random, sizeof random);
  std::string out;
  // Each letter comes from one random byte modulo 36. With count 6, as at its call here, the 16
  // bytes are more than enough.
  for (int i = 0; i < count; i++) out += ALPHABET[random[i] % (sizeof ALPHABET - 1)];
  return out;
}

bool flush_to_disk(const std::string& path) {
  // fsync needs a descriptor, so the finished file is opened again, read-only.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool flushed = fsync(fd) == 0;
  close(fd);
  return flushed;
}

}  // namespace

bool check_output_target(const std::string& target, bool replace) {
  struct stat st;
  // lstat looks at a symbolic link itself and not at what it leads to. A name that does not exist
  // may always be written.
  if (lstat(target.c_str(), &st) != 0) return true;
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    report(target + " exists and is not a regular file; it is left alone");
    return false;
  }
  if (replace) return true;
  report(target + " exists; use -y to replace it");
  return false;
}

std::string create_temporary_beside(const std::string& target, File& file) {
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int attempt = 0; attempt < 100; attempt++) {
    std::string temporary = folder + "." + base + "." + random_letters(6) + ".tmp";
    // Recorded before it exists, so that no moment has the file on disk unrecorded.
    add_unfinished_output(temporary);
    // A name clash moves on to the next of the 100 attempts.
    if (file.create(temporary.c_str(), nullptr, true)) return temporary;
    // errno is saved before forget_unfinished_output and lstat can change it.
    int error = errno;
    forget_unfinished_output(temporary);
    struct stat st;
    // If the name does not exist, creation failed for another reason than a clash, and retrying
    // would not help.
    if (lstat(temporary.c_str(), &st) != 0) {
      report("cannot create " + target + ": " + strerror(error));
      return "";
    }
  }
  report("cannot create a temporary file beside " + target);
  return "";
}

bool put_output_in_place(const std::string& temporary, const std::string& target, bool replace) {
  if (!flush_to_disk(temporary)) {
    report("cannot write " + temporary + " to disk: " + strerror(errno));
    return false;
  }
  bool placed;
  if (replace) {
    placed = rename(temporary.c_str(), target.c_str()) == 0;
  } else {
    // link(2) fails on an existing name, where rename(2) would replace it.
    placed = link(temporary.c_str(), target.c_str()) == 0;
    // Where the file system has no hard links, a plain check must do.
    struct stat st;
    // EEXIST means the target appeared meanwhile and is kept. Any other link failure falls back to
    // rename, but only while the target is still absent.
    if (!placed && errno != EEXIST && lstat(target.c_str(), &st) != 0)
      placed = rename(temporary.c_str(), target.c_str()) == 0;
    else if (placed)
      unlink(temporary.c_str());
  }
  if (!placed) {
    report("cannot rename " + temporary + " to " + target + ": " + strerror(errno));
    return false;
  }
  forget_unfinished_output(temporary);
  return true;
}
