#include "volume_files.h"

#include <cstdio>

#include "platform/dirs.h"
#include "platform/error_state.h"
#include "platform/os.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

// A name is in the newer scheme when a group of digits precedes its extension.
bool has_part_number(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  size_t digits = dot;
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') digits--;
  return digits < dot && digits >= 5 && name.compare(digits - 5, 5, ".part") == 0;
}

std::string temporary_for(const std::string& name) {
  uint8_t random[4] = {};
  os::random_bytes(random, sizeof random);
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".%02x%02x%02x%02x.tmp", random[0], random[1], random[2], random[3]);
  return name + suffix;
}

}  // namespace

std::string first_volume_name(const std::string& output, bool old_names) {
  if (old_names || has_part_number(output)) return output;
  const char* ext = get_extension(output.c_str());
  if (!ext) return output + ".part1.zep";
  size_t at = size_t(ext - output.c_str());
  return output.substr(0, at) + ".part1" + output.substr(at);
}

VolumeFiles::VolumeFiles(const std::string& first_name, bool old_names, bool replace)
    : old_names_(old_names), replace_(replace) {
  volumes_.push_back({first_name, "", nullptr});
}

bool VolumeFiles::create(const std::string& name) {
  Volume& v = volumes_.back();
  v.name = name;
  if (file_exists(name.c_str(), nullptr) && !replace_) {
    std::fprintf(stderr, "zep: %s exists; use -y to replace it\n", name.c_str());
    SetExitCode(EXIT_CREATE);
    return false;
  }
  v.temporary = temporary_for(name);
  v.file = std::make_unique<File>();
  return v.file->create_or_report(v.temporary.c_str(), nullptr);
}

bool VolumeFiles::create_first() { return create(volumes_[0].name); }

File& VolumeFiles::open_next_volume() {
  char name[NAME_SIZE + 8];
  copy_text(name, volumes_.back().name.c_str(), NAME_SIZE);
  next_volume_name(name, old_names_);
  volumes_.push_back({"", "", nullptr});
  // A volume that cannot be made ends the run; the volumes so far are
  // unfinished outputs and go with it.
  if (!create(name)) FatalExit(error_state.exit_code);
  return *volumes_.back().file;
}

bool VolumeFiles::put_in_place() {
  for (Volume& v : volumes_) v.file->close();
  for (Volume& v : volumes_) {
    if (file_exists(v.name.c_str(), nullptr)) {
      clear_file_attributes(v.name.c_str(), nullptr);
      delete_file(v.name.c_str(), nullptr);
    }
    if (os::move_file(v.temporary.c_str(), v.name.c_str())) continue;
    SetExitCode(EXIT_CREATE);
    report_create_error(v.name.c_str());
    for (Volume& rest : volumes_) delete_file(rest.temporary.c_str(), nullptr);
    return false;
  }
  return true;
}

std::vector<std::string> VolumeFiles::names() const {
  std::vector<std::string> out;
  for (const Volume& v : volumes_) out.push_back(v.name);
  return out;
}
