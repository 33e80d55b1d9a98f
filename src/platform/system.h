// Facts about the running system that name-based calls branch on.
#pragma once

#include "platform/base.h"

// The major version on the NT line, 0 on Windows 9x; queried once.
int nt_major_version();

// "By wide name if possible": the wide call is used on the NT line when a
// wide name is present.
inline bool use_wide_name(const wchar* wide) { return wide && wide[0] && nt_major_version() != 0; }
