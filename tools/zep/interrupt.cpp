/*
 * Keeps a list of clean-up actions, each tagged with a handle that increases by one per
 * registration. run_cleanups takes the actions from the back, so the latest runs first. Each
 * action is removed from the list before it runs, so every one runs only once.
 */
#include "interrupt.h"

#include <vector>

#include "platform/os.h"
#include "platform/user_ops.h"

namespace {

struct Cleanup {
  int handle;
  CleanupAction action;
  void* context;
};
std::vector<Cleanup> cleanups;
int last_handle = 0;

}  // namespace

int add_cleanup(CleanupAction action, void* context) {
  cleanups.push_back({++last_handle, action, context});
  return last_handle;
}

void remove_cleanup(int handle) {
  // Handles are never reused, so at most one registration matches.
  for (size_t i = 0; i < cleanups.size(); i++)
    if (cleanups[i].handle == handle) cleanups.erase(cleanups.begin() + long(i));
}

void run_cleanups() {
  while (!cleanups.empty()) {
    Cleanup last = cleanups.back();
    cleanups.pop_back();
    last.action(last.context);
  }
}

void catch_interrupts() { os::catch_interrupts(&break_state); }
