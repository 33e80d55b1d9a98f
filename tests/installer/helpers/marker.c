/* A program for installers to start: after a pause, writes where it ran and
   what it was given into the file named by its first argument. With a second
   argument it also says whether that file existed when it started. */
#include <stdio.h>
#include <windows.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* probe = argc > 2 ? argv[2] : NULL;
  int probe_existed = probe && GetFileAttributesA(probe) != INVALID_FILE_ATTRIBUTES;
  char folder[MAX_PATH], module[MAX_PATH];
  GetCurrentDirectoryA(sizeof folder, folder);
  GetModuleFileNameA(NULL, module, sizeof module);
  Sleep(1500); /* long enough to tell a run that waited from one that did not */
  char partial[MAX_PATH + 8];
  snprintf(partial, sizeof partial, "%s.part", argv[1]);
  FILE* out = fopen(partial, "w");
  if (!out) return 3;
  fprintf(out, "folder=%s\nmodule=%s\ncommand=%s\n", folder, module, GetCommandLineA());
  if (probe) fprintf(out, "probe=%s\n", probe_existed ? "yes" : "no");
  fclose(out);
  /* Whole or not at all: the test may be polling for it. */
  return MoveFileExA(partial, argv[1], MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
