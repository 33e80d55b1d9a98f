// Helpers shared by the POSIX backend: names as the file system takes them,
// and errno mapped to the Win32 error codes the core looks at.
#pragma once

#include <string>

#include "platform/base.h"

namespace os {

// A narrow (UTF-8) name with backslashes turned into slashes.
std::string posix_path(const char* name);
std::string posix_path(const wchar* name);
// Records errno as the last error.
void set_error_from_errno();
// Likewise for a call on path, where a missing name is a missing path when
// its folder is missing too, as Windows tells them apart.
void set_error_from_errno(const std::string& path);
// Decodes one UTF-8 character; invalid bytes give U+FFFD and advance by one.
u32 decode_utf8(const char*& p, const char* end);
// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, u32 c);

}  // namespace os
