// Reads a shell link back through IShellLink and prints its fields, one per
// line: target, arguments, description, working folder, icon.
#include <objbase.h>
#include <shlobj.h>
#include <stdio.h>
#include <windows.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (FAILED(CoInitialize(nullptr))) return 3;
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  int code = 4;
  WCHAR name[MAX_PATH];
  // IPersistFile::Load takes a wide name, so the argument is converted from the ANSI code page.
  MultiByteToWideChar(CP_ACP, 0, argv[1], -1, name, MAX_PATH);
  // The chain stops at the first failing call, leaving code at 4; link and file stay null unless
  // obtained, so the releases below touch only what exists.
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(name, STGM_READ))) {
    char text[INFOTIPSIZE];
    int icon = 0;
    // SLGP_RAWPATH returns the stored path without expanding environment strings.
    link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
    printf("target=%s\n", text);
    link->GetArguments(text, sizeof text);
    printf("arguments=%s\n", text);
    link->GetDescription(text, sizeof text);
    printf("description=%s\n", text);
    link->GetWorkingDirectory(text, sizeof text);
    printf("folder=%s\n", text);
    link->GetIconLocation(text, sizeof text, &icon);
    printf("icon=%s,%d\n", text, icon);
    code = 0;
  }
  if (file) file->Release();
  if (link) link->Release();
  CoUninitialize();
  return code;
}
