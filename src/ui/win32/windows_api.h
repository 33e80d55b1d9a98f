// The system headers of the dialogs, in the order they need. windows.h
// declares a FatalExit of its own, a name the core uses for its fatal exit:
// the system's is renamed away.
#pragma once

#define FatalExit SystemFatalExit
#include <windows.h>
#undef FatalExit

#include <commctrl.h>
#include <commdlg.h>
#include <exdisp.h>
#include <ocidl.h>
#include <ole2.h>
#include <richedit.h>
#include <shellapi.h>
#include <shlobj.h>
