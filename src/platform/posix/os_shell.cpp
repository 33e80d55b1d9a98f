// The script's services on a host without the Windows shell: programs start
// directly (no verbs, no documents), folders are removed without following
// links, and the registry, shell links and special folders are unsupported.
#include <ftw.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/posix/posix_names.h"
#include "platform/shell.h"

extern char** environ;

namespace os {

bool expand_environment(const char* text, char* out, u32 size) {
  std::string result;
  for (const char* p = text; *p;) {
    const char* close = *p == '%' ? strchr(p + 1, '%') : nullptr;
    const char* value = nullptr;
    if (close && close > p + 1) value = getenv(std::string(p + 1, size_t(close - p - 1)).c_str());
    if (value) {
      result += value;
      p = close + 1;
    } else {
      result += *p++;
    }
  }
  if (size == 0 || result.size() + 1 > size) {
    if (size) out[0] = 0;
    return false;
  }
  memcpy(out, result.c_str(), result.size() + 1);
  return true;
}

bool current_directory(char* out, u32 size) { return size > 0 && getcwd(out, size) != nullptr; }

bool set_current_directory(const char* name) { return chdir(posix_path(name).c_str()) == 0; }

bool temp_path(char* out, u32 size) {
  const char* folder = getenv("TMPDIR");
  std::string path = folder && folder[0] ? folder : "/tmp";
  if (path.back() != '/') path += '/';
  if (path.size() + 1 > size) return false;
  memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

void sleep(u32 milliseconds) {
  timespec pause = {time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000};
  while (nanosleep(&pause, &pause) != 0) {
  }
}

bool read_registry_string(RegistryRoot, const char*, const char*, char* out, u32 size) {
  if (size) out[0] = 0;
  return false;
}

bool write_registry_string(RegistryRoot, const char*, const char*, const char*) { return false; }

namespace {

// Parameters as a Windows program splits its command line: blanks separate,
// double quotes group, a doubled quote inside quotes is a literal one.
std::vector<std::string> split_parameters(const char* text) {
  std::vector<std::string> words;
  const char* p = text;
  while (true) {
    while (*p == ' ' || *p == '\t') p++;
    if (!*p) break;
    std::string word;
    bool quoted = false;
    for (; *p && (quoted || (*p != ' ' && *p != '\t')); p++) {
      if (*p != '"') {
        word += *p;
      } else if (quoted && p[1] == '"') {
        word += '"';
        p++;
      } else {
        quoted = !quoted;
      }
    }
    words.push_back(word);
  }
  return words;
}

}  // namespace

// No shell verbs here: only an executable file starts, never through /bin/sh,
// so that nothing in the parameters is read as a command.
bool shell_execute(const char* verb, const char* file, const char* parameters, bool, Handle* process) {
  std::string path = posix_path(file);
  if (verb || access(path.c_str(), X_OK) != 0) return false;
  std::vector<std::string> words = split_parameters(parameters ? parameters : "");
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  pid_t child;
  if (posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  *process = Handle(child);
  return true;
}

void wait_for_input_idle(Handle, u32) {}

bool wait_for_process(Handle process, u32 milliseconds) {
  if (process == INVALID_HANDLE) return true;
  for (u32 waited = 0;; waited += 10) {
    int status;
    pid_t done = waitpid(pid_t(process), &status, WNOHANG);
    if (done != 0) return true;  // ended, or not ours to wait for
    if (waited >= milliseconds) return false;
    sleep(10);
  }
}

// A child not waited for is left to run on; it is reaped when this process ends.
void close_process(Handle) {}

bool ask_yes_no(const char*, const char*) { return false; }

void discard_one_message() {}

bool special_folder_path(int, char* out, u32 size) {
  if (size) out[0] = 0;
  return false;
}

bool create_shortcut(const char*, const char*, const char*, const char*, const char*, const char*) { return false; }

void notify_folder_changed(const char*) {}

namespace {

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return remove(path) == 0 ? 0 : -1; }

bool remove_tree(const std::string& path) {
  // Depth first and physical: a symbolic link is removed itself, never followed.
  return nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

}  // namespace

bool delete_tree(const char* name) { return remove_tree(posix_path(name)); }
bool delete_tree(const wchar* name) { return remove_tree(posix_path(name)); }

bool move_file(const wchar* from, const wchar* to) {
  return rename(posix_path(from).c_str(), posix_path(to).c_str()) == 0;
}

bool delete_at_restart(const char*) { return false; }
bool delete_at_restart(const wchar*) { return false; }

}  // namespace os
