// The os.h calls that take a name, made with its narrow or its wide form, so
// that one test covers both.
#pragma once

#include <string>

#include "os_test_helpers.h"

// Each method calls the same os:: function in one of two forms. When wide_ is set, the name is
// first converted with wide_of. This lets one test body drive both the narrow and the wide entry
// points with the same names.
class ByName {
 public:
  explicit ByName(bool wide) : wide_(wide) {}
  bool wide() const { return wide_; }

  // Sharing is fixed to read and write for every call; callers choose only access, disposition and
  // flags, which default to none.
  os::Handle create_file(const std::string& name, u32 access, os::Disposition disposition, u32 flags = 0) const {
    const u32 share = os::SHARE_READ | os::SHARE_WRITE;
    return wide_ ? os::create_file(wide_of(name).c_str(), access, share, disposition, flags)
                 : os::create_file(name.c_str(), access, share, disposition, flags);
  }
  u32 get_attributes(const std::string& name) const {
    return wide_ ? os::get_file_attributes(wide_of(name).c_str()) : os::get_file_attributes(name.c_str());
  }
  bool set_attributes(const std::string& name, u32 attributes) const {
    return wide_ ? os::set_file_attributes(wide_of(name).c_str(), attributes)
                 : os::set_file_attributes(name.c_str(), attributes);
  }
  bool delete_file(const std::string& name) const {
    return wide_ ? os::delete_file(wide_of(name).c_str()) : os::delete_file(name.c_str());
  }
  bool create_directory(const std::string& name) const {
    return wide_ ? os::create_directory(wide_of(name).c_str()) : os::create_directory(name.c_str());
  }
  bool remove_directory(const std::string& name) const {
    return wide_ ? os::remove_directory(wide_of(name).c_str()) : os::remove_directory(name.c_str());
  }
  os::Handle find_first(const std::string& pattern, os::FindRecord* record) const {
    return wide_ ? os::find_first(wide_of(pattern).c_str(), record) : os::find_first(pattern.c_str(), record);
  }
  // find_next takes no name, so the form travels as a flag; it is the same form this object used
  // for find_first.
  bool find_next(os::Handle search, os::FindRecord* record) const { return os::find_next(search, wide_, record); }
  // The name a search of this form reported.
  std::string found_name(const os::FindRecord& record) const {
    // A wide search fills wide_name, which ansi_of turns back into a narrow string; a narrow
    // search fills name.
    return wide_ ? ansi_of(record.wide_name) : std::string(record.name);
  }

 private:
  bool wide_;
};
