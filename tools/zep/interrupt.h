// What an early end (Ctrl-C, a termination request, a fatal error) must undo
// before the process goes: partial outputs, spool files. Actions are kept in
// a small registry so that every part of zep can add its own.
#pragma once

using CleanupAction = void (*)(void* context);

// Registers an action; the handle removes it again once it is no longer needed.
int add_cleanup(CleanupAction action, void* context);
void remove_cleanup(int handle);
// Runs every registered action once, the latest first.
void run_cleanups();
// Ctrl-C and termination requests set break_state; the long loops then end
// the run with exit code 255 through the fatal exit, which runs the clean-up.
void catch_interrupts();
