/* The demo's Setup program: writes where it ran, and how it was started,
   into where-it-ran.txt beside itself. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

int main(void) {
  char folder[MAX_PATH], report[MAX_PATH + 32];
  GetCurrentDirectoryA(sizeof folder, folder);
  GetModuleFileNameA(NULL, report, MAX_PATH);
  char* name = strrchr(report, '\\');
  strcpy(name ? name + 1 : report, "where-it-ran.txt");
  FILE* out = fopen(report, "w");
  if (!out) return 1;
  fprintf(out, "Setup ran in %s\nas %s\n", folder, GetCommandLineA());
  fclose(out);
  return 0;
}
