/*
 * Gives each test a fresh folder under the system temporary folder and removes it with everything
 * inside afterwards. Small helpers write, read and test for files in binary mode. The constructor
 * tries random names until one is created, and the kept path ends in a separator so names can be
 * appended.
 */
#include "support/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device seed;
  fs::path base = fs::temp_directory_path();
  for (;;) {
    fs::path candidate = base / ("zep-test-" + std::to_string(seed()));
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string() + char(fs::path::preferred_separator);
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code error;
  // Owner permissions are added back to the folder and everything under it first, so contents a
  // test made read-only can still be removed; every error is ignored.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
  for (auto& entry : fs::recursive_directory_iterator(path_, error))
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(path_, error);
}

void write_file(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool path_exists(const std::string& path) {
  std::error_code error;
  // symlink_status does not follow links, so a link whose target is gone still counts as existing.
  return fs::exists(fs::symlink_status(path, error));
}
