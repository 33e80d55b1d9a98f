// Translation, right-to-left layout and scaling of every dialog.

#include "ui/dialog_scale.h"
#include "ui/messages.h"
#include "ui/win32/ui_state.h"
#include "ui/win32/windows_api.h"

namespace {

constexpr int MAX_CONTROLS = 512;
constexpr int TEXT_SIZE = 256;

bool right_to_left() {
  return translations_right_to_left() || FindResourceA(nullptr, "RTL", MAKEINTRESOURCEA(5) /* RT_DIALOG */);
}

void translate_window_text(HWND window, const char* name) {
  char text[TEXT_SIZE];
  if (GetWindowTextA(window, text, TEXT_SIZE) <= 0) return;
  translate_text(text, text, name, '$');
  SetWindowTextA(window, text);
}

// Positions are taken in the dialog's client coordinates, which also holds
// for a mirrored (right-to-left) dialog, and sizes from the rectangles
// themselves: a window rectangle's right and bottom lie outside it already.
void scale_child(HWND dialog, HWND child, int x, int y) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  SetWindowPos(child, nullptr, r.left * x / 100, r.top * y / 100, (r.right - r.left) * x / 100,
               (r.bottom - r.top) * y / 100, SWP_NOZORDER | SWP_NOACTIVATE);
}

void localise_dialog(HWND dialog, const char* name) {
  char factors[TEXT_SIZE];
  translate_text("", factors, name, '$');
  int x, y;
  bool scaled = parse_scale_factors(factors, &x, &y);
  if (scaled) {
    RECT window, client;
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    int frame_width = (window.right - window.left) - client.right;
    int frame_height = (window.bottom - window.top) - client.bottom;
    SetWindowPos(dialog, nullptr, 0, 0, client.right * x / 100 + frame_width, client.bottom * y / 100 + frame_height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  translate_window_text(dialog, name);
  HWND child = GetWindow(dialog, GW_CHILD);
  for (int i = 0; child && i < MAX_CONTROLS; i++, child = GetWindow(child, GW_HWNDNEXT)) {
    translate_window_text(child, name);
    if (scaled) scale_child(dialog, child, x, y);
  }
}

}  // namespace

void dialog_hook(HWND dialog, UINT message, const char* name) {
  // WM_SETFONT comes before the controls exist, which then inherit the layout.
  if (message == WM_SETFONT && right_to_left())
    SetWindowLongA(dialog, GWL_EXSTYLE, GetWindowLongA(dialog, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
  else if (message == WM_INITDIALOG)
    localise_dialog(dialog, name);
}
