// What the main flow prepares for the dialogs and the dialogs share.
#pragma once

#include "ui/win32/windows_api.h"

class TextViewer;

struct UiState {
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HBITMAP picture = nullptr;
  // The start dialog while it exists: the owner of every prompt.
  HWND start_dialog = nullptr;
  TextViewer* start_viewer = nullptr;
  TextViewer* license_viewer = nullptr;
};
extern UiState ui;

// The first thing every dialog procedure calls: translation, right-to-left
// layout and scaling under the dialog's resource name.
void dialog_hook(HWND dialog, UINT message, const char* name);

void load_ui_libraries();
void free_ui_libraries();
// The shell's allocator, for the items of the folder browser (null when none).
IMalloc* shell_allocator();

// The start dialog's procedure and its user operations.
INT_PTR CALLBACK start_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// LICENSEDLG: 1 accepted, anything else declined.
INT_PTR run_license_dialog(HWND owner);

// Fits the side picture, when there is one, to the picture control box.
void fit_side_picture(HWND box);

// Processes one pending message of the thread, if there is one.
void pump_window_message();
// Text of a string-table entry in an owned message box with the error caption.
int message_box(HWND owner, const char* text, UINT flags);

// A function looked up at run time, typed (null when missing).
template <class Function>
Function find_function(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}
