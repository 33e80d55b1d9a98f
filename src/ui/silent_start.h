// The start dialog's part of a run without its window, as the dialog runs in
// silent mode 1: the script passes around the extraction, in their order.
// The start dialog takes these calls over when it exists.
#pragma once

// Reads nothing itself: script is the archive comment (terminated), or null.
void run_silent_start(const char* script);
