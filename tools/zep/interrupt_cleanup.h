// The unfinished outputs of zep, and their removal when the run is cut short.
//
// A signal can arrive in the middle of a write, when nothing may allocate or
// lock: removing the recorded paths reads them in place and calls unlink(2)
// alone, so remove_unfinished_outputs() is safe to call from a signal handler.
#pragma once

#include <string>

// Records a path as an unfinished output (any number of them: every volume
// of a split archive stays unfinished until the last is written).
void add_unfinished_output(const std::string& path);
// The output is finished (renamed) or already gone.
void forget_unfinished_output(const std::string& path);
// Unlinks every recorded path. Async-signal-safe.
void remove_unfinished_outputs();
// Any exit removes the unfinished outputs: a fatal error's too, and Ctrl-C,
// SIGTERM or SIGHUP, which end zep with the user-break code even while a read
// or write blocks.
void remove_unfinished_outputs_at_exit();
