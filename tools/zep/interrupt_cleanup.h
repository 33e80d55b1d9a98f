// The unfinished outputs of zep, and their removal when the run is cut short.
//
// A signal can arrive in the middle of a write, when nothing may allocate or
// lock: the paths are kept in fixed storage, and removing them uses unlink(2)
// alone, so remove_unfinished_outputs() is safe to call from a signal handler.
#pragma once

#include <string>

// Records a path as an unfinished output; false when the table is full.
bool add_unfinished_output(const std::string& path);
// The output is finished (renamed) or already gone.
void forget_unfinished_output(const std::string& path);
// Unlinks every recorded path. Async-signal-safe.
void remove_unfinished_outputs();
// Any exit removes the unfinished outputs: a fatal error's too, and Ctrl-C,
// SIGTERM or SIGHUP, which end zep with the user-break code even while a read
// or write blocks.
void remove_unfinished_outputs_at_exit();
