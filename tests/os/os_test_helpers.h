// Small helpers for the tests of the os.h contract.
#pragma once

#include <string>

#include "platform/os.h"

// Closes an os::Handle at the end of a scope with Close.
template <class Close>
class Scoped {
 public:
  // Takes over h without checking it; an os::INVALID_HANDLE from a failed open is kept as is and
  // is never passed to Close.
  explicit Scoped(os::Handle h) : h_(h) {}
  ~Scoped() {
    if (h_ != os::INVALID_HANDLE) Close()(h_);
  }
  // Copying is disabled so each handle is closed at most once.
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;

  os::Handle get() const { return h_; }
  bool valid() const { return h_ != os::INVALID_HANDLE; }

 private:
  os::Handle h_;
};

// Closes handles returned by os::create_file.
struct CloseFile {
  void operator()(os::Handle h) const { os::close_handle(h); }
};
// Closes search handles returned by os::find_first, which need os::find_close rather than
// os::close_handle.
struct CloseSearch {
  void operator()(os::Handle h) const { os::find_close(h); }
};
using ScopedHandle = Scoped<CloseFile>;
using ScopedSearch = Scoped<CloseSearch>;

inline std::u16string wide_of(const std::string& ansi) {
  wchar buffer[NAME_SIZE];
  // A failed conversion, such as text too long for NAME_SIZE, yields an empty string rather than a
  // partial one.
  return os::ansi_to_wide(ansi.c_str(), buffer, NAME_SIZE) ? std::u16string(buffer) : std::u16string();
}

inline std::string ansi_of(const std::u16string& wide) {
  char buffer[NAME_SIZE];
  return os::wide_to_ansi(wide.c_str(), buffer, NAME_SIZE) ? std::string(buffer) : std::string();
}

inline os::Handle create_new(const std::string& name) {
  // Truncates a file of that name if one already exists, and lets others only read it while it is
  // open.
  return os::create_file(name.c_str(), os::ACCESS_READ | os::ACCESS_WRITE, os::SHARE_READ, os::CREATE_OR_TRUNCATE, 0);
}

inline os::Handle open_existing(const std::string& name, u32 access, u32 flags = 0) {
  // Fails rather than creating the file when it is missing, and lets others both read and write
  // it.
  return os::create_file(name.c_str(), access, os::SHARE_READ | os::SHARE_WRITE, os::OPEN_ONLY, flags);
}

// Creates a file holding data; false when it cannot be created.
inline bool make_file(const std::string& name, const std::string& data = "x") {
  ScopedHandle file(create_new(name));
  u32 done = 0;
  // A short write also counts as failure, so the file must hold all of data.
  return file.valid() && os::write_file(file.get(), data.data(), u32(data.size()), &done) && done == data.size();
}
