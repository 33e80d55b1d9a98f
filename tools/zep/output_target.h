// How zep writes a file it is asked for: under a temporary name beside the
// target, renamed over it only once complete and on disk. A failed or cut
// short run leaves the target as it was, and zep never deletes or truncates
// anything but its own temporary files.
#pragma once

#include <string>

class File;

// False (reported) when the target may not be written: it exists and replace
// is not given, or it is something other than a regular file (a device, a
// folder), which is never replaced.
bool check_output_target(const std::string& target, bool replace);
// Creates a new file ".NAME.XXXXXX.tmp" beside target, recorded as an
// unfinished output; its name, or "" when it cannot be made (reported).
std::string create_temporary_beside(const std::string& target, File& file);
// Flushes the closed temporary file to disk and renames it to target;
// without replace never over a file that appeared meanwhile. False (reported).
bool put_output_in_place(const std::string& temporary, const std::string& target, bool replace);
