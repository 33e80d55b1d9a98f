// windows.h for the dialogs. It declares a FatalExit of its own, a name the
// core uses for its fatal exit: the system's is renamed away.
#pragma once

#define FatalExit SystemFatalExit
#include <windows.h>
#undef FatalExit
