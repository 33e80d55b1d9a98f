// The front end of hosts without the dialogs: log lines go to the debug
// output and the start runs as in silent mode 1.
#include "ui/debug_log_ops.h"
#include "ui/front_end.h"
#include "ui/install_steps.h"
#include "ui/silent_start.h"

void harden_library_loading() {}

void open_front_end() {
  static DebugLogOps ops;
  set_user_ops(&ops);
}

void run_start(ByteArray& script) {
  read_start_script(script);
  run_silent_start(reinterpret_cast<const char*>(script.data()));
}

void close_front_end() {}
