/*
 * Keeps the archive operand "-" in a temporary file so that it can be read or written as a file.
 * The constructor picks a random name in the temporary folder and registers it as an unfinished
 * output, so an interruption removes it. The destructor removes the file and drops the
 * registration. fill_from_stdin and send_to_stdout both copy through copy_stream.
 */
#include "spool_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "interrupt_cleanup.h"
#include "platform/os.h"
#include "platform/user_ops.h"
#include "report.h"

namespace {

bool copy_stream(std::FILE* from, std::FILE* to) {
  char buffer[1 << 16];
  for (;;) {
    keep_responsive();  // a Ctrl-C ends the copy too
    size_t got = std::fread(buffer, 1, sizeof buffer, from);
    if (got && std::fwrite(buffer, 1, got, to) != got) return false;
    // A short read ends the copy, at end of input or on an error, and the flush makes a failed
    // write to the output show here.
    if (got < sizeof buffer) return !std::ferror(from) && std::fflush(to) == 0;
  }
}

}  // namespace

SpoolFile::SpoolFile() {
  uint8_t random[6] = {};
  os::random_bytes(random, sizeof random);
  char name[32];
  std::snprintf(name, sizeof name, "zep-%02x%02x%02x%02x%02x%02x.zep", random[0], random[1], random[2], random[3],
                random[4], random[5]);
  std::error_code ignored;
  // With the error ignored, a failed lookup yields an empty folder and leaves just the name,
  // relative to the working folder.
  path_ = (std::filesystem::temp_directory_path(ignored) / name).string();
  add_unfinished_output(path_);
}

SpoolFile::~SpoolFile() {
  std::remove(path_.c_str());
  forget_unfinished_output(path_);
}

bool SpoolFile::fill_from_stdin(std::string& error) {
  // The "x" mode makes the open fail when a file of that name already exists, rather than write
  // into it.
  std::FILE* out = std::fopen(path_.c_str(), "wbx");
  bool copied = out && copy_stream(stdin, out);
  if (out && std::fclose(out) != 0) copied = false;
  if (!copied) error = "cannot keep the archive read from stdin in " + path_;
  return copied;
}

bool SpoolFile::send_to_stdout(std::string& error) {
  std::FILE* in = std::fopen(path_.c_str(), "rb");
  bool sent = in && copy_stream(in, stdout);
  if (in) std::fclose(in);
  if (!sent) error = "cannot write the archive to stdout";
  return sent;
}

std::string archive_path_of(const std::string& operand, std::unique_ptr<SpoolFile>& spool) {
  if (operand != "-") return operand;
  // The spool lives in the caller's pointer, so the returned path stays valid until that pointer
  // is reset.
  spool = std::make_unique<SpoolFile>();
  std::string error;
  if (spool->fill_from_stdin(error)) return spool->path();
  print_error(error);
  return "";
}
