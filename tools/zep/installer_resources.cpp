/*
 * Replaces the stub's icon group and side picture, and edits its version texts, all on a parsed
 * list of resources. That list is then written back into the stub's bytes. Any unreadable file,
 * rejected resource or bad KEY=VALUE stops the process with a message in error.
 */
#include "installer_resources.h"

#include "pack/icon_resources.h"
#include "pack/pe_resources.h"
#include "pack/version_resource.h"
#include "platform/charset.h"
#include "ui/resource_ids.h"
#include "whole_file.h"

namespace {

// The texts Windows shows for a program; anything else is likely a typing mistake.
const char* const VERSION_KEYS[] = {"Comments",     "CompanyName",    "FileDescription", "FileVersion",
                                    "InternalName", "LegalCopyright", "LegalTrademarks", "OriginalFilename",
                                    "PrivateBuild", "ProductName",    "ProductVersion",  "SpecialBuild"};

// Turns a failed read into the error message the callers pass on.
bool read_file(const std::string& path, std::string& out, std::string& error) {
  if (read_whole_file(path, out)) return true;
  error = "cannot read " + path;
  return false;
}

std::u16string utf16(const std::string& text) {
  // One UTF-16 unit per UTF-8 byte is always enough, since no UTF-8 sequence yields more units
  // than it has bytes. The result is trimmed at the first NUL.
  std::u16string out(text.size() + 1, u'\0');
  utf8_to_wide(text.c_str(), reinterpret_cast<wchar*>(&out[0]), int(out.size()));
  out.resize(std::char_traits<char16_t>::length(out.c_str()));
  return out;
}

bool set_version_texts(const std::vector<std::string>& pairs, std::vector<pack::Resource>& resources,
                       std::string& error) {
  pack::Resource* version = nullptr;
  // The loop keeps the last resource with the numeric version type; a resource with a named type
  // never matches.
  for (pack::Resource& r : resources)
    if (r.type.text.empty() && r.type.id == pack::RT_VERSION_ID) version = &r;
  pack::VersionBlock root;
  if (!version || !pack::parse_version(version->data, root)) {
    error = "the stub has no usable version resource";
    return false;
  }
  for (const std::string& pair : pairs) {
    // The text is split at the first '=', so "Comments=a=b" sets Comments to "a=b". A pair with no
    // '=', or with a key outside VERSION_KEYS, stops with the list of accepted keys.
    size_t equals = pair.find('=');
    std::string key = pair.substr(0, equals);
    bool known = false;
    for (const char* k : VERSION_KEYS) known = known || key == k;
    if (equals == std::string::npos || !known) {
      error = "--version-info takes KEY=VALUE with KEY one of";
      for (const char* k : VERSION_KEYS) error += std::string(" ") + k;
      return false;
    }
    std::string reason;
    if (!pack::set_version_text(root, utf16(key), utf16(pair.substr(equals + 1)), reason)) {
      error = key + ": " + reason;
      return false;
    }
  }
  // The version block is rebuilt only after every pair has been applied.
  version->data = pack::build_version(root);
  return true;
}

}  // namespace

bool apply_installer_resources(const Arguments& args, std::string& stub, std::string& error) {
  // With none of the three options given, the stub is left exactly as it was found.
  if (args.icon.empty() && args.picture.empty() && args.version_info.empty()) return true;
  std::vector<pack::Resource> resources;
  std::string reason, file;
  if (!pack::read_resources(stub, resources, reason)) {
    error = "the stub's resources: " + reason;
    return false;
  }
  if (!args.icon.empty()) {
    // The same buffer is reused for the icon and the picture.
    if (!read_file(args.icon, file, error)) return false;
    if (!pack::replace_icon_group(resources, IDI_PROGRAM, file, reason)) {
      error = args.icon + ": " + reason;
      return false;
    }
  }
  if (!args.picture.empty()) {
    if (!read_file(args.picture, file, error)) return false;
    if (!pack::replace_bitmap(resources, IDB_SIDE_PICTURE, file, reason)) {
      error = args.picture + ": " + reason;
      return false;
    }
  }
  if (!args.version_info.empty() && !set_version_texts(args.version_info, resources, error)) return false;
  // The stub's text is only replaced here, once every change has succeeded.
  if (pack::write_resources(stub, resources, reason)) return true;
  error = "cannot write the stub's resources: " + reason;
  return false;
}
