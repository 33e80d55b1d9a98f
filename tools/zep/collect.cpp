#include "collect.h"

#include <algorithm>

#include "platform/charset.h"
#include "platform/dirs.h"
#include "platform/os.h"

namespace {

// Attributes worth keeping: read-only, hidden, system, folder, archive.
constexpr uint32_t KEPT_ATTRIBUTES = 0x01 | 0x02 | 0x04 | 0x10 | 0x20;

std::u16string widen(const char* narrow) {
  wchar buffer[NAME_SIZE * 2];
  if (!to_wide(narrow, buffer, NAME_SIZE * 2)) return u"";
  return std::u16string(reinterpret_cast<const char16_t*>(buffer));
}

InputEntry entry_from(const FindData& found, const std::string& disk_path, const std::u16string& name) {
  InputEntry e;
  e.disk_path = disk_path;
  e.name = name;
  e.is_dir = found.is_dir;
  e.attributes = found.attributes & KEPT_ATTRIBUTES;
  e.size = found.is_dir ? 0 : found.size;
  e.times = {found.write_time, found.creation_time, found.access_time};
  return e;
}

// Walks one folder; symbolic links to folders are not followed, so a loop
// cannot make the walk endless.
void walk(const std::string& folder, const std::u16string& prefix, std::vector<InputEntry>& out) {
  struct Child {
    std::string name;
    FindData data;
  };
  std::vector<Child> children;
  FindFile search;
  search.set_mask((folder + "/*").c_str());
  FindData found;
  while (search.next(found)) {
    std::string full = found.name;
    size_t cut = full.find_last_of("/\\");
    children.push_back({cut == std::string::npos ? full : full.substr(cut + 1), found});
  }
  std::sort(children.begin(), children.end(), [](const Child& a, const Child& b) { return a.name < b.name; });
  for (Child& child : children) {
    std::string path = folder + "/" + child.name;
    std::u16string name = prefix + widen(child.name.c_str());
    out.push_back(entry_from(child.data, path, name));
    if (child.data.is_dir && !(child.data.attributes & os::ATTR_REPARSE_POINT)) walk(path, name + u"\\", out);
  }
}

// The operand as an archive name: separators unified, "." steps dropped;
// a ".." step or an absolute path is refused.
bool archive_name_of(const std::string& operand, std::u16string& name, std::string& error) {
  std::string result;
  size_t start = 0;
  while (start <= operand.size()) {
    size_t end = operand.find_first_of("/\\", start);
    if (end == std::string::npos) end = operand.size();
    std::string part = operand.substr(start, end - start);
    if (part == "..") {
      error = "refusing a path that leaves its folder: " + operand + " (use -C to set the base folder)";
      return false;
    }
    if (!part.empty() && part != ".") result += (result.empty() ? "" : "\\") + part;
    start = end + 1;
  }
  if (!operand.empty() && (operand[0] == '/' || operand[0] == '\\')) {
    error = "refusing an absolute path: " + operand + " (use -C to set the base folder)";
    return false;
  }
  name = widen(result.c_str());
  return true;
}

}  // namespace

bool collect_inputs(const std::string& base_dir, const std::vector<std::string>& operands, std::vector<InputEntry>& out,
                    std::string& error) {
  for (const std::string& operand : operands) {
    std::u16string name;
    if (!archive_name_of(operand, name, error)) return false;
    if (name.empty()) {  // the base folder itself: its contents only
      walk(base_dir.empty() ? "." : base_dir, u"", out);
      continue;
    }
    std::string disk_path = base_dir.empty() ? operand : base_dir + "/" + operand;
    FindData found;
    if (!FindFile::find_file_info(disk_path.c_str(), nullptr, found)) {
      error = "cannot find " + disk_path;
      return false;
    }
    out.push_back(entry_from(found, disk_path, name));
    if (found.is_dir) walk(disk_path, name + u"\\", out);
  }
  return true;
}
