// The Windows front end: the main flow's preparations around the start
// dialog, and the user operations through which the extraction reaches the
// dialogs.

#include "platform/error_state.h"
#include "platform/text.h"
#include "platform/user_ops.h"
#include "script/settings.h"
#include "script/temp_folder.h"
#include "ui/front_end.h"
#include "ui/messages.h"
#include "ui/progress.h"
#include "ui/resource_ids.h"
#include "ui/win32/prompts.h"
#include "ui/win32/start_dialog.h"
#include "ui/win32/text_viewer.h"
#include "ui/win32/ui_state.h"
#include "ui/win32/windows_api.h"

UiState ui;

namespace {

ByteArray* script_buffer = nullptr;
TextViewer start_viewer, license_viewer;

class DialogOps : public UserOps {
  bool show_message(MessageId id, const char* argument, bool is_error) override {
    char text[FORMAT_LIMIT];
    if (!format_message(text, id, argument)) return false;
    append_log_line(text, is_error);
    return true;
  }
  void show_progress(u64 total, u64 processed, u64, u64) override {
    set_progress(percent_of(u32(processed), u32(total)));
  }
  void pump_one_message() override { pump_window_message(); }
  int ask_password(char* out, const char* file_name) override { return ask_password_dialog(out, file_name); }
  int ask_next_volume(char* name) override { return ask_next_volume_dialog(name); }
  ReplaceAnswer ask_replace(char* name, u32 size, u32 dos_time) override {
    return ask_replace_dialog(name, size, dos_time);
  }
  bool ask_write_retry(const char* name) override {
    DWORD saved = GetLastError();
    char text[FORMAT_LIMIT];
    format_message(text, MSG_WRITE_ERROR, name);
    bool retry = message_box(ui.start_dialog, text, MB_RETRYCANCEL | MB_ICONWARNING) == IDRETRY;
    SetLastError(saved);
    return retry;
  }
  // The temporary folder goes even when the run ends on a fatal error.
  void finish_after_fatal() override {
    finish_start_after_fatal();
    if (script_settings.temp_mode) remove_temp_folder();
  }
} dialog_ops;

}  // namespace

ByteArray& start_script_buffer() { return *script_buffer; }

void pump_window_message() {
  MSG message;
  if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) return;
  if (GetMessageA(&message, nullptr, 0, 0) <= 0) return;
  TranslateMessage(&message);
  DispatchMessageA(&message);
}

// The picture is drawn for its box at 96 DPI; at other scales, and under a
// translation's size factors, it is fitted to the box, keeping its shape.
void fit_side_picture(HWND box) {
  RECT area;
  BITMAP size;
  if (!ui.picture || !GetClientRect(box, &area) || !GetObjectA(ui.picture, sizeof size, &size)) return;
  int height = area.bottom;
  int width = size.bmWidth * height / size.bmHeight;
  if (width > area.right) {
    width = area.right;
    height = size.bmHeight * width / size.bmWidth;
  }
  if (width <= 0 || height <= 0 || (width == size.bmWidth && height == size.bmHeight)) return;
  HANDLE fitted = CopyImage(ui.picture, IMAGE_BITMAP, width, height, LR_COPYDELETEORG);
  if (fitted) ui.picture = static_cast<HBITMAP>(fitted);
}

int message_box(HWND owner, const char* text, UINT flags) {
  return MessageBoxA(owner, text, load_message(MSG_ERROR), flags);
}

void open_front_end() {
  ui.instance = GetModuleHandleA(nullptr);
  ui.icon = LoadIconA(ui.instance, MAKEINTRESOURCEA(IDI_PROGRAM));
  ui.picture = LoadBitmapA(ui.instance, MAKEINTRESOURCEA(IDB_SIDE_PICTURE));
  load_ui_libraries();
  ui.start_viewer = &start_viewer;
  ui.license_viewer = &license_viewer;
  set_user_ops(&dialog_ops);
}

void run_start(ByteArray& script) {
  script_buffer = &script;
  // No window (no window system, no resources) means nothing was extracted:
  // never an exit code of success, and no Setup pass.
  if (DialogBoxParamA(ui.instance, "STARTDLG", nullptr, start_dialog_proc, 0) == -1) {
    SetExitCode(EXIT_FATAL);
    error_count++;
  }
  // The dialog and its viewers' windows are gone; the viewers themselves go
  // in close_front_end, after the Setup pass.
  ui.start_dialog = nullptr;
  ui.start_viewer = ui.license_viewer = nullptr;
}

void close_front_end() {
  start_viewer.release();
  license_viewer.release();
  free_ui_libraries();
  if (ui.icon) DestroyIcon(ui.icon);
  if (ui.picture) DeleteObject(ui.picture);
  ui.icon = nullptr;
  ui.picture = nullptr;
}
