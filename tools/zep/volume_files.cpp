/*
 * Names the volumes of an archive and creates each one under a temporary name beside its final
 * name. The constructor only records the first name, so create_first must run before first(). The
 * archive writer calls open_next_volume for each further volume. put_in_place closes all of them
 * and gives each its name once the archive is done.
 */
#include "volume_files.h"

#include "interrupt_cleanup.h"
#include "output_target.h"
#include "platform/error_state.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

// A name is in the newer scheme when a group of digits precedes its extension.
bool has_part_number(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  size_t digits = dot;
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') digits--;
  // E.g. "data.part3.zep" has digits before ".zep" with ".part" in front of them; "data.zep" has
  // none and fails.
  return digits < dot && digits >= 5 && name.compare(digits - 5, 5, ".part") == 0;
}

}  // namespace

std::string first_volume_name(const std::string& output, bool old_names) {
  if (old_names || has_part_number(output)) return output;
  const char* ext = get_extension(output.c_str());
  // A name without an extension gets both, so "out" becomes "out.part1.zep".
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
  // check_output_target runs before the temporary is made, with replace_ deciding whether an
  // existing file may stand there.
  if (!check_output_target(name, replace_)) return false;
  v.file = std::make_unique<File>();
  v.temporary = create_temporary_beside(name, *v.file);
  return !v.temporary.empty();
}

bool VolumeFiles::create_first() { return create(volumes_[0].name); }

File& VolumeFiles::open_next_volume() {
  // The room past NAME_SIZE lets next_volume_name lengthen the name.
  char name[NAME_SIZE + 8];
  copy_text(name, volumes_.back().name.c_str(), NAME_SIZE);
  next_volume_name(name, old_names_);
  // The placeholder goes in first because create fills the last volume.
  volumes_.push_back({"", "", nullptr});
  // A volume that cannot be made ends the run; the volumes so far are
  // unfinished outputs and go with it.
  if (!create(name)) FatalExit(error_state.exit_code);
  return *volumes_.back().file;
}

bool VolumeFiles::put_in_place() {
  // Every volume is closed before any of them is renamed.
  for (Volume& v : volumes_) v.file->close();
  for (Volume& v : volumes_)
    if (!put_output_in_place(v.temporary, v.name, replace_)) {
      // The first rename that fails stops the loop, and the unfinished outputs are removed.
      remove_unfinished_outputs();
      return false;
    }
  return true;
}

std::vector<std::string> VolumeFiles::names() const {
  std::vector<std::string> out;
  for (const Volume& v : volumes_) out.push_back(v.name);
  return out;
}
