// One extraction of the program's own archive into the current folder.
#pragma once

// The outcome is read from the error state and the error count.
void ExtractionRun(const char* archive_name);
