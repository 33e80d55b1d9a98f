/* Prints what Windows reads from a program's resources: the version texts
   and numbers through GetFileVersionInfoW, the icon Windows would pick at
   32x32 and the side picture's size, so that tests compare them with what
   zep was given. */
#include <stdio.h>
#include <windows.h>

/* Only the 040904b0 string block is consulted, so a text stored under another translation prints
   as missing. */
static void print_text(const void* info, const wchar_t* key) {
  wchar_t path[128];
  wchar_t* value = NULL;
  UINT length = 0;
  swprintf(path, 128, L"\\StringFileInfo\\040904b0\\%ls", key);
  if (VerQueryValueW(info, path, (void**)&value, &length) && value)
    printf("%ls=%ls\n", key, value);
  else
    printf("%ls missing\n", key);
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  /* A size of 0 leaves info NULL and prints "no version". */
  DWORD handle = 0, size = GetFileVersionInfoSizeW(argv[1], &handle);
  void* info = size ? malloc(size) : NULL;
  if (info && GetFileVersionInfoW(argv[1], 0, size, info)) {
    print_text(info, L"ProductName");
    print_text(info, L"FileVersion");
    print_text(info, L"CompanyName");
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;
    /* Each 32-bit half is split into high and low words: MS 0x00010002 with LS 0x00030004 prints
       1.2.3.4. */
    if (VerQueryValueW(info, L"\\", (void**)&fixed, &length) && fixed)
      printf("fixed=%u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
             HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
  } else {
    printf("no version\n");
  }
  /* Loaded as a data file so none of its code runs; on failure module is NULL and both resource
     lookups below are skipped. */
  HMODULE module = LoadLibraryExW(argv[1], NULL, LOAD_LIBRARY_AS_DATAFILE);
  HRSRC group = module ? FindResourceW(module, MAKEINTRESOURCEW(100), (LPCWSTR)RT_GROUP_ICON) : NULL;
  if (group) {
    /* TRUE asks for an icon rather than a cursor; the call returns the RT_ICON id of the group
       entry Windows would choose for 32x32. */
    int id = LookupIconIdFromDirectoryEx((PBYTE)LockResource(LoadResource(module, group)), TRUE, 32, 32, 0);
    HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(id), (LPCWSTR)RT_ICON);
    /* Building an icon from the chosen image checks that Windows can use it, reported as loaded=1. */
    HICON icon = image ? CreateIconFromResourceEx((PBYTE)LockResource(LoadResource(module, image)),
                                                  SizeofResource(module, image), TRUE, 0x30000, 32, 32, 0)
                       : NULL;
    printf("icon bytes=%lu loaded=%d\n", image ? SizeofResource(module, image) : 0ul, icon != NULL);
  }
  HRSRC picture = module ? FindResourceW(module, MAKEINTRESOURCEW(101), (LPCWSTR)RT_BITMAP) : NULL;
  if (picture) {
    BITMAPINFOHEADER* header = (BITMAPINFOHEADER*)LockResource(LoadResource(module, picture));
    /* Width and height come straight from the bitmap's header. */
    printf("picture=%ldx%ld\n", header->biWidth, header->biHeight);
  }
  return 0;
}
