// Ctrl-C and termination requests of the POSIX backend.
#include <signal.h>
#include <string.h>

#include "platform/os.h"

namespace os {

namespace {

const int CAUGHT[] = {SIGINT, SIGTERM, SIGHUP};
int* stop_flag = nullptr;

void on_signal(int signal_number) {
  if (*stop_flag == 0) {
    *stop_flag = 1;
    return;
  }
  // Asked twice: the run is not getting there, so the signal takes its usual course.
  ::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

}  // namespace

void catch_interrupts(int* stop) {
  stop_flag = stop;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : CAUGHT) sigaction(signal_number, &action, nullptr);
}

}  // namespace os
