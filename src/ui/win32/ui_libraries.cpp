// The libraries the dialogs need, from the system's folder only.

#include "ui/win32/ui_state.h"
#include "ui/win32/windows_api.h"

namespace {

HMODULE rich_edit_1 = nullptr;
HMODULE rich_edit_2 = nullptr;
IMalloc* allocator = nullptr;

// By full path: a copy planted beside the installer or in the current folder
// is never looked at, with or without SetDefaultDllDirectories.
HMODULE load_system_library(const char* name) {
  char path[MAX_PATH];
  UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length + 1 + lstrlenA(name) >= MAX_PATH) return nullptr;
  lstrcatA(path, "\\");
  lstrcatA(path, name);
  return LoadLibraryExA(path, nullptr, 0);
}

}  // namespace

void harden_library_loading() {
  // Looked up: Windows before 8 (without its update) lacks both calls.
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  using SetDefaultDirectories = BOOL(WINAPI*)(DWORD);
  using SetDirectory = BOOL(WINAPI*)(LPCSTR);
  auto set_default = find_function<SetDefaultDirectories>(kernel, "SetDefaultDllDirectories");
  if (set_default) set_default(LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Older systems: at least the current folder leaves the search.
  auto set_directory = find_function<SetDirectory>(kernel, "SetDllDirectoryA");
  if (set_directory) set_directory("");
}

void load_ui_libraries() {
  rich_edit_1 = load_system_library("riched32.dll");
  rich_edit_2 = load_system_library("riched20.dll");
  InitCommonControls();
  // The copy already loaded through the import, which the manifest made
  // version 6: loading it again by name could bring another one.
  HMODULE common = GetModuleHandleA("comctl32.dll");
  using InitEx = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  auto init_ex = find_function<InitEx>(common, "InitCommonControlsEx");
  if (init_ex) {
    INITCOMMONCONTROLSEX classes = {sizeof classes, 0x7FF};
    init_ex(&classes);
  }
  if (FAILED(SHGetMalloc(&allocator))) allocator = nullptr;
}

void free_ui_libraries() {
  if (rich_edit_1) FreeLibrary(rich_edit_1);
  if (rich_edit_2) FreeLibrary(rich_edit_2);
  if (allocator) allocator->Release();
  rich_edit_1 = rich_edit_2 = nullptr;
  allocator = nullptr;
}

IMalloc* shell_allocator() { return allocator; }
