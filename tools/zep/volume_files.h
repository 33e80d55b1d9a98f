// The files of an archive, one or a set of volumes: each written under a
// temporary name beside its place and all renamed once the archive is
// complete, so that a failure or an interruption never leaves a partial
// archive under the names asked for.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pack/archive_writer.h"
#include "platform/file.h"

// The first volume's name: as given in the older scheme; in the newer one
// with ".part1" before its extension, unless it already has a part number.
std::string first_volume_name(const std::string& output, bool old_names);

class VolumeFiles : public pack::VolumeOpener {
 public:
  // replace: existing files under the volumes' names may be replaced.
  VolumeFiles(const std::string& first_name, bool old_names, bool replace);
  // The first volume; false when it cannot be created (reported).
  bool create_first();
  File& first() { return *volumes_[0].file; }
  File& open_next_volume() override;
  // Closes every volume and gives each its name; false when one fails (reported).
  bool put_in_place();
  std::vector<std::string> names() const;

 private:
  struct Volume {
    std::string name, temporary;
    std::unique_ptr<File> file;
  };
  bool create(const std::string& name);

  bool old_names_;
  bool replace_;
  std::vector<Volume> volumes_;
};
