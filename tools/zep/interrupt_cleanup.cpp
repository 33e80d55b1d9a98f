#include "interrupt_cleanup.h"

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/error_state.h"

namespace {

// A list that only grows, of entries reused once forgotten: a handler walks it
// while the program adds to it, and sees each entry either whole or not at all.
struct Output {
  std::string path;
  volatile sig_atomic_t used = 0;
  Output* next = nullptr;
};
std::atomic<Output*> outputs{nullptr};

void on_signal(int) {
  remove_unfinished_outputs();
  _exit(EXIT_USER_BREAK);
}

}  // namespace

void add_unfinished_output(const std::string& path) {
  Output* entry = nullptr;
  for (Output* o = outputs.load(); o && !entry; o = o->next)
    if (!o->used) entry = o;
  bool is_new = !entry;
  if (is_new) entry = new Output;
  entry->path = path;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  entry->used = 1;
  if (is_new) {
    entry->next = outputs.load();
    outputs.store(entry);
  }
}

void forget_unfinished_output(const std::string& path) {
  for (Output* o = outputs.load(); o; o = o->next)
    if (o->used && o->path == path) o->used = 0;
}

void remove_unfinished_outputs() {
  for (Output* o = outputs.load(); o; o = o->next)
    if (o->used) {
      unlink(o->path.c_str());
      o->used = 0;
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
