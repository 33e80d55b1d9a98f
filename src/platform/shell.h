// The operating-system services behind the installer script's actions:
// environment, folders of the process, registry, started programs, shell
// links, special folders and the shell's recursive delete. Win32 semantics;
// the POSIX backend supplies what a host without a shell can (programs
// start, folders are removed, links and the registry are unsupported).
#pragma once

#include "platform/os.h"

namespace os {

// ExpandEnvironmentStringsA: %NAME% references replaced; a reference to an
// unknown name stays as written. False when the result does not fit.
bool expand_environment(const char* text, char* out, u32 size);

// GetCurrentDirectoryA / SetCurrentDirectoryA; false when it does not fit.
bool current_directory(char* out, u32 size);
bool set_current_directory(const char* name);
// GetTempPathA: the temporary folder, ending with a separator.
bool temp_path(char* out, u32 size);
void sleep(u32 milliseconds);

// ---- registry ----
enum RegistryRoot { LOCAL_MACHINE, CURRENT_USER };
// A string value (REG_SZ or REG_EXPAND_SZ), always terminated; false when the
// key or value is missing, of another type or does not fit.
bool read_registry_string(RegistryRoot root, const char* key, const char* value, char* out, u32 size);
// Creates the key when needed and writes a REG_SZ value, terminator included.
bool write_registry_string(RegistryRoot root, const char* key, const char* value, const char* data);

// ---- started programs ----
// ShellExecuteEx with SEE_MASK_NOCLOSEPROCESS | SEE_MASK_CONNECTNETDRV |
// SEE_MASK_FLAG_DDEWAIT (and SEE_MASK_FLAG_NO_UI when quiet), no owner, no
// working folder (the current one), SW_SHOWNORMAL. verb and parameters may be
// null. process receives the new process, or INVALID_HANDLE when the shell
// handed the document to a program already running.
bool shell_execute(const char* verb, const char* file, const char* parameters, bool quiet, Handle* process);
// WaitForInputIdle.
void wait_for_input_idle(Handle process, u32 milliseconds);
// True once the process has ended; false when the time ran out first.
bool wait_for_process(Handle process, u32 milliseconds);
void close_process(Handle process);
// A message box with Yes and No and the question icon, no owner: true for
// Yes. Hosts without one answer No.
bool ask_yes_no(const char* question, const char* title);
// Removes one pending window message of the thread without dispatching it.
void discard_one_message();

// ---- shell ----
// SHGetSpecialFolderLocation + SHGetPathFromIDList for a CSIDL value.
constexpr int FOLDER_PROGRAMS = 2;
constexpr int FOLDER_STARTUP = 7;
constexpr int FOLDER_START_MENU = 11;
constexpr int FOLDER_DESKTOP = 16;
bool special_folder_path(int folder, char* out, u32 size);
// A shell link (IShellLinkA saved through IPersistFile). description,
// arguments, icon and working_folder may be null or empty.
bool create_shortcut(const char* target, const char* link, const char* description, const char* arguments,
                     const char* icon, const char* working_folder);
// SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATH).
void notify_folder_changed(const char* folder);
// SHFileOperation FO_DELETE, silent and without confirmation: the folder with
// all it holds.
bool delete_tree(const char* name);
bool delete_tree(const wchar* name);
bool move_file(const wchar* from, const wchar* to);
// MoveFileEx(name, null, MOVEFILE_DELAY_UNTIL_REBOOT).
bool delete_at_restart(const char* name);
bool delete_at_restart(const wchar* name);

}  // namespace os
