// One extraction of the program's own archive into the current folder.
#pragma once

#include "platform/base.h"

// The outcome is read from the error state and the error count. The archive
// is opened by its wide name where there is one (see use_wide_name).
void ExtractionRun(const char* archive_name, const wchar* wide_name);
