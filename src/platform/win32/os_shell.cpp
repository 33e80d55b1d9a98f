// Shell, registry and process services behind the installer script's actions.
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include "platform/shell.h"
#include "platform/win32/win32_convert.h"

namespace os {

namespace {

// Closes a registry key on every way out.
struct RegistryKey {
  // This is filled by the call that opens or creates the key. It stays null when that call fails,
  // and the destructor then does nothing.
  HKEY key = nullptr;
  ~RegistryKey() {
    if (key) RegCloseKey(key);
  }
};

// Releases a COM interface on every way out.
template <class T>
struct ComPointer {
  T* p = nullptr;
  ~ComPointer() {
    if (p) p->Release();
  }
};

// Any root other than LOCAL_MACHINE maps to HKEY_CURRENT_USER.
HKEY root_key(RegistryRoot root) { return root == LOCAL_MACHINE ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

}  // namespace

bool expand_environment(const char* text, char* out, u32 size) {
  // The call returns the size it needs with the terminator, so only a result above size means out
  // was too small. "%TEMP%" that expands to 20 characters needs 21 and fits in exactly 21.
  DWORD needed = ExpandEnvironmentStringsA(text, out, size);
  if (needed == 0 || needed > size) {
    // out is cleared so that a partly expanded text is never used. The size test keeps a
    // zero-sized buffer untouched.
    if (size) out[0] = 0;
    return false;
  }
  return true;
}

bool current_directory(char* out, u32 size) {
  // When the path fits, the result is its length without the terminator. Otherwise it is the size
  // needed, which is never below size.
  DWORD length = GetCurrentDirectoryA(size, out);
  return length > 0 && length < size;
}

bool set_current_directory(const char* name) { return SetCurrentDirectoryA(name) != FALSE; }

bool temp_path(char* out, u32 size) {
  DWORD length = GetTempPathA(size, out);
  return length > 0 && length < size;
}

void sleep(u32 milliseconds) { Sleep(milliseconds); }

bool read_registry_string(RegistryRoot root, const char* key, const char* value, char* out, u32 size) {
  // There is no room even for an empty text.
  if (size == 0) return false;
  out[0] = 0;
  RegistryKey opened;
  if (RegOpenKeyExA(root_key(root), key, 0, KEY_QUERY_VALUE, &opened.key) != ERROR_SUCCESS) return false;
  // bytes goes in as the buffer's capacity and comes back as the size of the stored data.
  DWORD type = 0, bytes = size;
  if (RegQueryValueExA(opened.key, value, nullptr, &type, reinterpret_cast<BYTE*>(out), &bytes) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    out[0] = 0;
    return false;
  }
  // The stored data need not end with a terminator: one must fit after it.
  if (bytes > 0 && out[bytes - 1] == 0) return true;
  // With size 10, a stored "abc" of 3 unterminated bytes gets out[3] = 0. Ten unterminated bytes
  // leave no room for the terminator and fail.
  if (bytes >= size) {
    out[0] = 0;
    return false;
  }
  out[bytes] = 0;
  return true;
}

bool write_registry_string(RegistryRoot root, const char* key, const char* value, const char* data) {
  RegistryKey opened;
  DWORD disposition;
  // The key path is created when missing and opened when present. disposition is not read.
  if (RegCreateKeyExA(root_key(root), key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &opened.key,
                      &disposition) != ERROR_SUCCESS)
    return false;
  // The byte count includes the terminator, so the stored REG_SZ ends with one.
  return RegSetValueExA(opened.key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), DWORD(lstrlenA(data) + 1)) ==
         ERROR_SUCCESS;
}

// On success, process holds the started process, or INVALID_HANDLE when the shell reports none.
// Either value can go to the wait calls and close_process, which accept INVALID_HANDLE.
bool shell_execute(const char* verb, const char* file, const char* parameters, bool quiet, Handle* process) {
  SHELLEXECUTEINFOA info = {};
  static_assert(sizeof info == 60, "the size every Windows version accepts");
  info.cbSize = sizeof info;
  // SEE_MASK_NOCLOSEPROCESS asks for hProcess. When quiet is set, SEE_MASK_FLAG_NO_UI keeps the
  // shell from showing error dialogs.
  info.fMask =
      SEE_MASK_NOCLOSEPROCESS | SEE_MASK_CONNECTNETDRV | SEE_MASK_FLAG_DDEWAIT | (quiet ? SEE_MASK_FLAG_NO_UI : 0);
  info.lpVerb = verb;
  info.lpFile = file;
  info.lpParameters = parameters;
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExA(&info)) return false;
  *process = info.hProcess ? os_handle(info.hProcess) : INVALID_HANDLE;
  return true;
}

void wait_for_input_idle(Handle process, u32 milliseconds) {
  if (process != INVALID_HANDLE) WaitForInputIdle(win32_handle(process), milliseconds);
}

bool wait_for_process(Handle process, u32 milliseconds) {
  // A missing process counts as finished. Any result other than a timeout, including a failed
  // wait, also ends a wait loop.
  return process == INVALID_HANDLE || WaitForSingleObject(win32_handle(process), milliseconds) != WAIT_TIMEOUT;
}

void close_process(Handle process) {
  if (process != INVALID_HANDLE) CloseHandle(win32_handle(process));
}

bool ask_yes_no(const char* question, const char* title) {
  return MessageBoxA(nullptr, question, title, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void discard_one_message() {
  MSG message;
  // One pending message of this thread is removed without being dispatched.
  PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
}

bool special_folder_path(int folder, char* out, u32 size) {
  // SHGetPathFromIDListA takes no buffer size and writes up to MAX_PATH characters, so a smaller
  // buffer is refused.
  if (size < MAX_PATH) return false;
  out[0] = 0;
  ComPointer<IMalloc> allocator;
  if (FAILED(SHGetMalloc(&allocator.p))) return false;
  LPITEMIDLIST items = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, folder, &items))) return false;
  // An empty path counts as not found.
  bool found = SHGetPathFromIDListA(items, out) && out[0];
  // The item list is freed with the shell's allocator, which the ComPointer releases afterwards.
  allocator.p->Free(items);
  return found;
}

bool create_shortcut(const char* target, const char* link, const char* description, const char* arguments,
                     const char* icon, const char* working_folder) {
  WCHAR wide_link[MAX_PATH];
  // Save needs the link name in wide form. A name that does not convert or fit in MAX_PATH fails
  // before COM is started.
  if (!MultiByteToWideChar(CP_ACP, 0, link, -1, wide_link, MAX_PATH)) return false;
  // Uninitialised only when this call initialised: a failed OleInitialize is not balanced.
  bool initialised = SUCCEEDED(OleInitialize(nullptr));
  bool saved = false;
  {
    // The inner scope releases both interfaces before OleUninitialize runs.
    ComPointer<IShellLinkA> shell_link;
    ComPointer<IPersistFile> file;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&shell_link.p)))) {
      // The setters' results are ignored; only the result of Save decides the return value.
      shell_link.p->SetPath(target);
      shell_link.p->SetDescription(description ? description : "");
      if (icon && icon[0]) shell_link.p->SetIconLocation(icon, 0);
      if (arguments && arguments[0]) shell_link.p->SetArguments(arguments);
      if (working_folder && working_folder[0]) shell_link.p->SetWorkingDirectory(working_folder);
      if (SUCCEEDED(shell_link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p))))
        saved = SUCCEEDED(file.p->Save(wide_link, TRUE));
    }
  }
  if (initialised) OleUninitialize();
  return saved;
}

void notify_folder_changed(const char* folder) { SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, folder, nullptr); }

namespace {

// The shell's operations take a list of names ended by an empty one.
template <class C, class Info, class Operation>
bool shell_delete(const C* name, Operation operation) {
  // The extra unit holds the list's second terminator. copy_text keeps at most NAME_SIZE - 1
  // units, so length + 1 is at most NAME_SIZE.
  C list[NAME_SIZE + 1];
  copy_text(list, NAME_SIZE, name);
  size_t length = 0;
  while (list[length]) length++;
  list[length + 1] = 0;
  Info info = {};
  info.wFunc = FO_DELETE;
  info.pFrom = list;
  info.fFlags = FOF_SILENT | FOF_NOCONFIRMATION;
  // A zero return alone does not show that everything was deleted; fAnyOperationsAborted catches
  // an operation that was stopped.
  return operation(&info) == 0 && !info.fAnyOperationsAborted;
}

}  // namespace

bool delete_tree(const char* name) { return shell_delete<char, SHFILEOPSTRUCTA>(name, SHFileOperationA); }

bool delete_tree(const wchar* name) {
  return shell_delete<wchar_t, SHFILEOPSTRUCTW>(win32_text(name), SHFileOperationW);
}

bool move_file(const wchar* from, const wchar* to) { return MoveFileW(win32_text(from), win32_text(to)) != FALSE; }

// The null destination makes this a deletion, which happens only at the next restart.
bool delete_at_restart(const char* name) { return MoveFileExA(name, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE; }

bool delete_at_restart(const wchar* name) {
  return MoveFileExW(win32_text(name), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

}  // namespace os
