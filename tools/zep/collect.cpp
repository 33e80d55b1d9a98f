#include "collect.h"

#include <algorithm>
#include <cstdio>

#include "platform/charset.h"
#include "platform/dirs.h"
#include "platform/error_state.h"
#include "platform/os.h"
#include "report.h"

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

std::string final_path(const std::string& path) {
  char out[NAME_SIZE];
  return os::final_path_name(path.c_str(), out, sizeof out) ? out : "";
}

bool is_within(const std::string& path, const std::string& folder) {
  return path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/' || path[folder.size()] == '\\');
}

// Something the walk leaves out: a warning, and the run goes on. False, for
// the caller to return.
bool skip(const std::string& path, const char* why) {
  print_warning("skipping " + path + ": " + why);
  SetExitCode(EXIT_WARNING);
  return false;
}

// Walks the operands by the rules of collect_inputs; links are told apart by
// the final names of what they lead to.
class Walker {
 public:
  Walker(bool follow_links, std::vector<InputEntry>& out) : follow_links_(follow_links), out_(out) {}

  void add_root(const std::string& path) {
    std::string root = final_path(path);
    if (!root.empty()) roots_.push_back(root);
  }

  void add(const FindData& found, const std::string& path, const std::u16string& name, bool named) {
    // The file layer and the archive both take it for a folder separator.
    if (path.find('\\') != std::string::npos) {
      skip(path, "a backslash in its name, which Windows and the archive take for a folder separator");
      return;
    }
    std::string target;
    if ((found.attributes & os::ATTR_REPARSE_POINT) || found.is_dir) target = final_path(path);
    if (!named && (found.attributes & os::ATTR_REPARSE_POINT) && !link_taken(found, path, target)) return;
    if (found.attributes & os::ATTR_DEVICE) {
      skip(path, "not a file or folder (a pipe, socket or device)");
      return;
    }
    out_.push_back(entry_from(found, path, name));
    if (!found.is_dir) return;
    walking_.push_back(target);
    walk(path, name + u"\\");
    walking_.pop_back();
  }

  // A folder's contents without the folder's own entry.
  void add_contents(const std::string& folder) {
    walking_.push_back(final_path(folder));
    walk(folder, u"");
    walking_.pop_back();
  }

 private:
  bool link_taken(const FindData& found, const std::string& path, const std::string& target) {
    if (target.empty()) return skip(path, "a link that leads nowhere");
    if (follow_links_) {
      bool loop = found.is_dir && std::find(walking_.begin(), walking_.end(), target) != walking_.end();
      return loop ? skip(path, "a link back into a folder being packed") : true;
    }
    if (found.is_dir) return skip(path, "a link to a folder (--follow-links follows it)");
    bool inside = std::any_of(roots_.begin(), roots_.end(), [&](const std::string& r) { return is_within(target, r); });
    return inside ? true
                  : skip(path, "a link that leads outside the packed folders (--follow-links packs what it leads to)");
  }

  // The folder's contents sorted by name. A folder that cannot be read keeps
  // its entry, empty, and the run ends with the open-error code.
  void walk(const std::string& folder, const std::u16string& prefix) {
    struct Child {
      std::string name;
      FindData data;
    };
    std::vector<Child> children;
    FindFile search;
    search.set_mask((folder + "/*").c_str());
    FindData found;
    while (search.next(found)) {
      // Only / separates: a backslash is part of a name here.
      std::string full = found.name;
      size_t cut = full.find_last_of('/');
      children.push_back({cut == std::string::npos ? full : full.substr(cut + 1), found});
    }
    if (search.failed()) {
      report_open_error(folder.c_str());
      SetExitCode(EXIT_OPEN);
    }
    std::sort(children.begin(), children.end(), [](const Child& a, const Child& b) { return a.name < b.name; });
    for (Child& child : children) add(child.data, folder + "/" + child.name, prefix + widen(child.name.c_str()), false);
  }

  bool follow_links_;
  std::vector<InputEntry>& out_;
  std::vector<std::string> roots_;    // final names of the operands: the packed tree
  std::vector<std::string> walking_;  // final names of the folders being walked
};

// The operand as an archive name: "." steps and trailing slashes dropped, /
// between the parts; a ".." step or an absolute path is refused.
bool archive_name_of(const std::string& operand, std::u16string& name, std::string& error) {
  if (!operand.empty() && operand[0] == '/') {
    error = "refusing an absolute path: " + operand + " (use -C to set the base folder)";
    return false;
  }
  std::string result;
  size_t start = 0;
  while (start <= operand.size()) {
    size_t end = operand.find('/', start);
    if (end == std::string::npos) end = operand.size();
    std::string part = operand.substr(start, end - start);
    if (part == "..") {
      error = "refusing a path that leaves its folder: " + operand + " (use -C to set the base folder)";
      return false;
    }
    if (!part.empty() && part != ".") result += (result.empty() ? "" : "\\") + part;
    start = end + 1;
  }
  name = widen(result.c_str());
  return true;
}

// The operand on disk: below its -C folder, without trailing slashes.
std::string disk_path_of(const Operand& operand) {
  std::string path = operand.text;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return operand.base.empty() ? path : operand.base + "/" + path;
}

bool is_folder(const std::string& path) {
  FindData found;
  return FindFile::find_file_info(path.c_str(), nullptr, found) && found.is_dir;
}

}  // namespace

int collect_inputs(const std::vector<Operand>& operands, bool follow_links, std::vector<InputEntry>& out,
                   std::string& error) {
  struct Named {
    std::u16string name;
    std::string disk_path;
    FindData found;
  };
  std::vector<Named> named;
  Walker walker(follow_links, out);
  for (const Operand& operand : operands) {
    if (!operand.base.empty() && !is_folder(operand.base)) {
      error = "cannot change to " + operand.base + " (-C): no such folder";
      return EXIT_FATAL;
    }
    Named o;
    if (!archive_name_of(operand.text, o.name, error)) return EXIT_FATAL;
    if (o.name.empty()) {  // the base folder itself: its contents only
      o.disk_path = operand.base.empty() ? "." : operand.base;
    } else {
      o.disk_path = disk_path_of(operand);
      if (!FindFile::find_file_info(o.disk_path.c_str(), nullptr, o.found)) {
        error = "cannot find " + o.disk_path;
        return EXIT_OPEN;
      }
    }
    walker.add_root(o.disk_path);
    named.push_back(o);
  }
  for (const Named& o : named) {
    if (o.name.empty())
      walker.add_contents(o.disk_path);
    else
      walker.add(o.found, o.disk_path, o.name, true);
  }
  return 0;
}
