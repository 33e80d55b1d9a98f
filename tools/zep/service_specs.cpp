/*
 * Turns --stream and --acl arguments into ServiceSpec records and matches them to packed entries.
 * read_service_specs parses each argument, encodes a stream's name with stream_name_bytes, and
 * reads the record's data through take_path_and_file. The first bad argument stops it with a
 * message. spec_matches compares a spec's path with an entry's disk path, then with its archive
 * name, both with '/' separators.
 */
#include "service_specs.h"

#include <fstream>
#include <iterator>

#include "archive/format.h"
#include "platform/charset.h"
#include "platform/security.h"

namespace {

std::string forward_slashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  while (path.size() > 2 && path.compare(0, 2, "./") == 0) path.erase(0, 2);
  return path;
}

bool read_bytes(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// ':' + name as UTF-16LE; false for a name that would not stay on its file.
bool stream_name_bytes(const std::string& name, std::vector<uint8_t>& out) {
  if (name.empty() || name.find_first_of("\\/") != std::string::npos) return false;
  // A UTF-8 name never needs more UTF-16 units than it has bytes, so its size plus one for ':' and
  // one for the zero end is enough; the zero-filled vector holds a terminator in any case.
  std::vector<wchar> wide(name.size() + 2);
  wide[0] = ':';
  utf8_to_wide(name.c_str(), wide.data() + 1, int(wide.size() - 1));
  // Each unit goes out low byte first, and the copy stops at the first zero unit.
  for (size_t i = 0; wide[i]; i++) out.push_back(uint8_t(wide[i])), out.push_back(uint8_t(wide[i] >> 8));
  return true;
}

// Takes PATH from text[0, cut) and the record's data from the file named after
// text[equals].
bool take_path_and_file(const std::string& text, size_t cut, size_t equals, ServiceSpec& spec, std::string& error) {
  spec.path = forward_slashes(text.substr(0, cut));
  if (read_bytes(text.substr(equals + 1), spec.data)) return true;
  error = "cannot read " + text.substr(equals + 1);
  return false;
}

}  // namespace

bool read_service_specs(const std::vector<std::string>& streams, const std::vector<std::string>& acls,
                        std::vector<ServiceSpec>& out, std::string& error) {
  for (const std::string& text : streams) {
    // The first '=' ends the name, so FILE may hold '=' but PATH and NAME may not; the last ':'
    // before it starts the name, so "C:/d/a.txt:info=x.bin" gives path C:/d/a.txt and stream info.
    size_t equals = text.find('=');
    size_t colon = equals == std::string::npos ? std::string::npos : text.rfind(':', equals);
    ServiceSpec spec;
    spec.record = zep::SERVICE_STREAM;
    // A colon at 0 would leave an empty path.
    if (colon == std::string::npos || colon == 0 ||
        !stream_name_bytes(text.substr(colon + 1, equals - colon - 1), spec.service_data)) {
      error = "--stream takes PATH:NAME=FILE, with a stream name and no separator in it: " + text;
      return false;
    }
    if (!take_path_and_file(text, colon, equals, spec, error)) return false;
    out.push_back(spec);
  }
  for (const std::string& text : acls) {
    // Here the last '=' is taken, so PATH may hold '=' and FILE may not.
    size_t equals = text.rfind('=');
    ServiceSpec spec;
    spec.record = zep::SERVICE_SECURITY;
    if (equals == std::string::npos || equals == 0) {
      error = "--acl takes PATH=FILE: " + text;
      return false;
    }
    // For an ACL the path runs up to the '=' itself.
    if (!take_path_and_file(text, equals, equals, spec, error)) return false;
    // A file shorter than MIN_SECURITY_DESCRIPTOR is refused here, before anything is packed.
    if (spec.data.size() < MIN_SECURITY_DESCRIPTOR) {
      error = text.substr(equals + 1) + " is no self-relative security descriptor (too short)";
      return false;
    }
    out.push_back(spec);
  }
  return true;
}

bool spec_matches(const ServiceSpec& spec, const InputEntry& entry) {
  if (forward_slashes(entry.disk_path) == spec.path) return true;
  // spec.path.size() + 1 units hold any UTF-8 path in UTF-16 with its terminator.
  std::vector<wchar> wide(spec.path.size() + 1);
  utf8_to_wide(spec.path.c_str(), wide.data(), int(wide.size()));
  std::u16string path(reinterpret_cast<const char16_t*>(wide.data()));
  std::u16string name = entry.name;
  for (char16_t& c : name)
    if (c == u'\\') c = u'/';
  return name == path;
}
