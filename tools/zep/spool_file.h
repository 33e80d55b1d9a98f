// An archive read from stdin or written to stdout ("-") passes through a file
// in the temporary folder: reading an archive seeks, and writing one goes back
// to finish its headers. The file is removed when the run ends, however it ends.
#pragma once

#include <memory>
#include <string>

class SpoolFile {
 public:
  SpoolFile();
  ~SpoolFile();
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;

  const std::string& path() const { return path_; }
  // Copies all of stdin into the file; false with a message in error.
  bool fill_from_stdin(std::string& error);
  // Copies the file to stdout; false with a message in error.
  bool send_to_stdout(std::string& error);

 private:
  std::string path_;
};

// The file to read an archive operand from: the operand itself, or for "-"
// a spool (kept in spool) filled from stdin. Empty when stdin could not be
// kept (reported).
std::string archive_path_of(const std::string& operand, std::unique_ptr<SpoolFile>& spool);
