#include "interrupt_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/error_state.h"

namespace {

// One slot per volume being written; a split archive writes one at a time, so
// the table holds the temporary name of each run of volumes with room to spare.
constexpr int SLOTS = 64;
struct Slot {
  volatile sig_atomic_t used;
  char path[PATH_MAX];
};
Slot slots[SLOTS];

void on_signal(int) {
  remove_unfinished_outputs();
  _exit(EXIT_USER_BREAK);
}

}  // namespace

bool add_unfinished_output(const std::string& path) {
  if (path.size() >= PATH_MAX) return false;
  for (Slot& slot : slots)
    if (!slot.used) {
      memcpy(slot.path, path.c_str(), path.size() + 1);
      // Published only once the path is complete, so a handler never reads half of it.
      std::atomic_signal_fence(std::memory_order_seq_cst);
      slot.used = 1;
      return true;
    }
  return false;
}

void forget_unfinished_output(const std::string& path) {
  for (Slot& slot : slots)
    if (slot.used && path == slot.path) slot.used = 0;
}

void remove_unfinished_outputs() {
  for (Slot& slot : slots)
    if (slot.used) {
      unlink(slot.path);
      slot.used = 0;
    }
}

void remove_unfinished_outputs_at_exit() {
  static bool registered = false;
  if (!registered) atexit(remove_unfinished_outputs);
  registered = true;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_signal;
  sigfillset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
}
