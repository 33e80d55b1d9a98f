// Deciding what happens when an output name is taken, and creating the file.
#pragma once

#include "platform/base.h"

class File;
struct ExtractOptions;

// With an output file: true when it was created and is open for writing.
// Without one: true when the existing object was deleted. skipped is set when
// the user chose not to replace. name and wide_name may be changed. A link
// in the name's place is replaced by the file, never followed; a link on
// the way below the destination's folders makes it fail.
bool CreateOutputFile(ExtractOptions& options, File* output, char* name, u32 dos_time, u64 unp_size, bool* skipped,
                      wchar* wide_name);
// Frees a name held only by the 8.3 alias of another file.
bool ReplaceInUseFile(const char* name, const wchar* wide_name);
