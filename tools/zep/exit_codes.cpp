/*
 * Lists every exit code zep can return, each with the text that explains it. EXIT_CODE_COUNT is
 * worked out from the array's size, so adding a row updates the count with no other change.
 */
#include "exit_codes.h"

const ExitCodeSpec EXIT_CODE_SPECS[] = {
    {0, "success"},
    {1, "warning: something was skipped, or nothing matched; the run went on"},
    {2,
     "fatal error, or a command line that cannot be used (unknown option, missing folder, refused path, "
     "a name Windows cannot hold with --strict)"},
    {3, "damaged data or a wrong password: a CRC or a header does not match"},
    {5, "write error"},
    {6, "open error: the archive or an input cannot be opened"},
    {8, "out of memory"},
    {9, "create error: an output file or folder cannot be created, or exists without -y"},
    {255, "interrupted (Ctrl-C), or no password given for an encrypted archive"},
};
const size_t EXIT_CODE_COUNT = sizeof EXIT_CODE_SPECS / sizeof EXIT_CODE_SPECS[0];
