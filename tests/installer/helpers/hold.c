/* Keeps running until the file named by its first argument exists (or a
   minute has passed), so that its own program file stays in use. */
#include <windows.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  for (int i = 0; i < 600 && GetFileAttributesA(argv[1]) == INVALID_FILE_ATTRIBUTES; i++) Sleep(100);
  return 0;
}
