// The start dialog: text, picture, destination, progress and log; Install
// runs the script passes and the extraction inside its handler.
#include "ui/win32/start_dialog.h"

#include "platform/os.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/user_ops.h"
#include "script/script_dialog.h"
#include "script/script_pass.h"
#include "script/settings.h"
#include "ui/install_steps.h"
#include "ui/messages.h"
#include "ui/resource_ids.h"
#include "ui/win32/text_viewer.h"
#include "ui/win32/ui_state.h"
#include "ui/win32/windows_api.h"

namespace {

// Text limit given to the rich-edit pane, so that a long log is not cut at the control's default
// limit.
constexpr int RICH_EDIT_LIMIT = 4194304;
constexpr COLORREF ERROR_COLOUR = RGB(160, 0, 0);

// Shared by install, cancel, append_log_line and finish_start_after_fatal. extracting holds only
// while run_install_passes runs; finished turns Install into Close; closed_by_fatal makes that
// Close set break_state 2; log_started means the pane shows the log instead of the start text.
struct StartState {
  const char* script = nullptr;  // terminated; empty when there is none
  bool extracting = false;
  bool finished = false;
  bool closed_by_fatal = false;
  bool log_started = false;
  bool ended = false;
} start;

// Controls are found through ui.start_dialog, so this works only after init_start_dialog has
// stored the handle.
HWND control(int id) { return GetDlgItem(ui.start_dialog, id); }

// A dialog that ended is never shown again, not even for the moment between
// its initialisation and its end (silent mode 1 ends it inside the
// initialisation, before it was ever visible).
void end_start(HWND dialog, int result) {
  // Set before EndDialog; start_dialog_proc checks it on WM_WINDOWPOSCHANGING and strips
  // SWP_SHOWWINDOW.
  start.ended = true;
  EndDialog(dialog, result);
}

// What the script's commands change in the start dialog.
class StartScriptDialog : public ScriptDialog {
 public:
  void set_caption(const char* text) override { SetWindowTextA(ui.start_dialog, text); }
  void set_destination(const char* text) override { SetWindowTextA(control(IDC_DESTINATION), text); }
  void add_destination_choice(const char* text) override {
    SendMessageA(control(IDC_DESTINATION), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  bool ask_yes_no(const char* question, const char* title) override {
    return MessageBoxA(ui.start_dialog, question, title, MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  // Goes through end_start, so a dialog ended by the script is never shown.
  void end(int result) override { end_start(ui.start_dialog, result); }
  bool is_visible() override { return IsWindowVisible(ui.start_dialog) != 0; }
  void set_visible(bool visible) override { ShowWindow(ui.start_dialog, visible ? SW_SHOW : SW_HIDE); }
} script_dialog;

bool has_script() { return start.script && *start.script; }

// The rich-edit pane in place of the template's edit control, which stays
// when the rich-edit library is missing.
void replace_text_pane(HWND dialog) {
  HWND edit = GetDlgItem(dialog, IDC_TEXT_PANE);
  RECT r;
  GetWindowRect(edit, &r);
  // The template edit's screen rectangle is turned into dialog coordinates, so the rich edit takes
  // the same place.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  HWND rich = CreateWindowExA(
      0, "RichEdit", "",
      WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, r.left,
      r.top, r.right - r.left + 1, r.bottom - r.top + 1, dialog, reinterpret_cast<HMENU>(IDC_TEXT_PANE), ui.instance,
      nullptr);
  if (!rich) return;
  // The rich edit is placed right after the old edit in z-order, keeping its tab position, before
  // the edit is destroyed.
  SetWindowPos(rich, edit, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  DestroyWindow(edit);
  SendMessageA(rich, WM_SETFONT, SendMessageA(dialog, WM_GETFONT, 0, 0), 0);
  SendMessageA(rich, EM_EXLIMITTEXT, 0, RICH_EDIT_LIMIT);
}

// SHACF_FILESYS_ONLY (16): completion from the file system, files and
// folders. Only where the shell's helper library is already loaded.
void enable_autocomplete(HWND window) {
  // Autocomplete is skipped on NT major versions below 5.
  if (os::nt_major_version() < 5) return;
  using AutoComplete = HRESULT(WINAPI*)(HWND, DWORD);
  auto auto_complete = find_function<AutoComplete>(GetModuleHandleA("shlwapi.dll"), "SHAutoComplete");
  if (!auto_complete) return;
  char class_name[16];
  GetClassNameA(window, class_name, sizeof class_name);
  // For a combo box such as the destination, completion goes to the edit control inside it.
  if (lstrcmpiA(class_name, "EDIT") != 0) window = FindWindowExA(window, nullptr, "EDIT", nullptr);
  if (window) auto_complete(window, 16);
}

bool browse_for_folder(HWND owner, const char* title, char* path) {
  IMalloc* allocator = shell_allocator();
  if (!allocator) return false;
  BROWSEINFOA info = {};
  info.hwndOwner = owner;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  LPITEMIDLIST item = SHBrowseForFolderA(&info);
  if (!item) return false;
  // An empty path counts as failure, as for a chosen item that has no file-system path.
  bool found = SHGetPathFromIDListA(item, path) && path[0];
  allocator->Free(item);
  return found;
}

void show_start_text(const char* text) { ui.start_viewer->show_text(ui.instance, control(IDC_TEXT_PANE), text); }

// The default text: strings 150 to 155, each after a blank.
void show_default_text() {
  // Room for six messages of up to 256 characters, each with a leading blank, plus the terminator.
  char text[6 * 257 + 1] = "";
  for (int id = MSG_START_TEXT_1; id <= MSG_START_TEXT_6; id++) {
    append_text(text, " ", sizeof text);
    append_text(text, load_message(id), sizeof text);
  }
  // In any silent mode the default text is built but not shown.
  if (script_settings.silent_mode == 0) show_start_text(text);
}

// Order matters here. The flags pass runs first and may start the log itself, so the default text
// appears only if it did not. Then come the display pass and its text, then the license: a refusal
// sets break_state 1, ends the dialog and returns false. The temporary-folder pass runs last.
bool init_start_dialog(HWND dialog) {
  ui.start_dialog = dialog;
  if (ui.icon) SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(ui.icon));
  fit_side_picture(control(IDC_PICTURE));
  if (ui.picture)
    SendDlgItemMessageA(dialog, IDC_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(ui.picture));
  replace_text_pane(dialog);
  char folder[NAME_SIZE];
  if (os::current_directory(folder, NAME_SIZE)) SetDlgItemTextA(dialog, IDC_DESTINATION, folder);
  enable_autocomplete(control(IDC_DESTINATION));

  start.log_started = false;
  ByteArray& script = start_script_buffer();
  read_start_script(script);
  start.script = reinterpret_cast<const char*>(script.data());
  if (has_script()) run_script_pass(&script_dialog, start.script, PASS_FLAGS);
  if (!start.log_started) show_default_text();
  if (has_script()) {
    run_script_pass(&script_dialog, start.script, PASS_DISPLAY);
    if (script_settings.script_text && script_settings.silent_mode == 0) show_start_text(script_settings.script_text);
    // The script text is freed here whether or not it was shown.
    mem_free(script_settings.script_text);
    script_settings.script_text = nullptr;
    if (script_settings.silent_mode != 1 && run_license_dialog(dialog) != 1) {
      break_state = 1;
      end_start(dialog, 1);
      return false;
    }
    run_script_pass(&script_dialog, start.script, PASS_TEMP_FOLDER);
  }
  if (script_settings.silent_mode == 2) EnableWindow(control(IDC_DESTINATION), FALSE);
  if (script_settings.temp_mode) {
    EnableWindow(control(IDC_BROWSE), FALSE);
    EnableWindow(control(IDC_DESTINATION), FALSE);
  }
  // Silent mode 1 sends IDOK synchronously, so Install runs inside WM_INITDIALOG before the dialog
  // is ever visible; other silent modes post it, so the dialog appears first. Neither happens once
  // break_state is set.
  if (script_settings.silent_mode != 0 && break_state == 0) {
    if (script_settings.silent_mode == 1)
      SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    else
      PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  }
  return true;
}

void install(HWND dialog) {
  // A second Install that reaches the dialog while the first one runs (a
  // queued click) waits for the first.
  if (start.extracting) return;
  char destination[NAME_SIZE];
  GetDlgItemTextA(dialog, IDC_DESTINATION, destination, NAME_SIZE);
  // After errors or a fatal error the button reads Close, and pressing it ends the dialog, setting
  // break_state 2 when a fatal error led there.
  if (start.finished) {
    if (start.closed_by_fatal) break_state = 2;
    end_start(dialog, 1);
    return;
  }
  // The pane is cleared only when no errors have been counted, so an earlier error log stays
  // visible.
  if (error_count == 0) SetDlgItemTextA(dialog, IDC_TEXT_PANE, "");
  SetFocus(control(IDC_TEXT_PANE));
  if (!enter_destination(destination)) {
    char text[FORMAT_LIMIT];
    format(text, "\"%s\"\n%s", destination, load_message(MSG_FOLDER_NOT_ACCESSIBLE));
    message_box(dialog, text, MB_OK | MB_ICONEXCLAMATION);
    note_inaccessible_destination();
    end_start(dialog, 0);
    return;
  }
  start.extracting = true;
  EnableWindow(control(IDC_BROWSE), FALSE);
  EnableWindow(control(IDC_DESTINATION), FALSE);
  EnableWindow(control(IDOK), FALSE);
  // The whole extraction runs inside this handler, with Browse, the destination and Install
  // disabled until it returns.
  run_install_passes(&script_dialog, start.script);
  EnableWindow(control(IDOK), TRUE);
  start.extracting = false;
  // With errors, the dialog stays open with a Close button and shows the summary message.
  if (error_count > 0) {
    start.finished = true;
    SetDlgItemTextA(dialog, IDOK, load_message(MSG_CLOSE));
    message_box(dialog, load_message(summary_message()), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  end_start(dialog, 1);
}

// During extraction Cancel sets break_state 1 for the running passes; when no errors have been
// counted it then also sets 2 and ends the dialog with 0. Outside extraction it always sets 2 and
// ends with 0.
void cancel(HWND dialog) {
  if (start.extracting) break_state = 1;
  if (!start.extracting || error_count == 0) {
    break_state = 2;
    end_start(dialog, 0);
  }
}

void browse(HWND dialog) {
  char path[MAX_PATH];
  if (browse_for_folder(dialog, load_message(MSG_SELECT_FOLDER), path)) SetDlgItemTextA(dialog, IDC_DESTINATION, path);
}

}  // namespace

INT_PTR CALLBACK start_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  dialog_hook(dialog, message, "STARTDLG");
  if (message == WM_INITDIALOG) {
    init_start_dialog(dialog);
    return TRUE;
  }
  // Once the dialog has ended, any attempt to show its window has SWP_SHOWWINDOW stripped, so
  // silent mode 1 never flashes on screen.
  if (message == WM_WINDOWPOSCHANGING && start.ended) {
    reinterpret_cast<WINDOWPOS*>(lparam)->flags &= ~SWP_SHOWWINDOW;
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case IDOK:
      install(dialog);
      return TRUE;
    case IDCANCEL:
      cancel(dialog);
      return TRUE;
    case IDC_BROWSE:
      browse(dialog);
      return TRUE;
  }
  return FALSE;
}

void append_log_line(const char* text, bool is_error) {
  HWND pane = control(IDC_TEXT_PANE);
  if (!pane) return;
  // The first log line destroys the start-text viewer and shows the pane, emptied.
  if (!start.log_started) {
    ui.start_viewer->destroy_window();
    ShowWindow(pane, SW_SHOW);
    SetWindowTextA(pane, "");
    start.log_started = true;
  }
  // A selection far past any text the pane's limit allows puts the caret at the end of the text.
  CHARRANGE end = {100000000, 100000000};
  SendMessageA(pane, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
  CHARFORMATA style = {};
  style.cbSize = sizeof style;
  // The format starts from the default one; only bold, and the colour for error lines, are applied
  // to the selection before the text is inserted.
  SendMessageA(pane, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&style));
  style.dwMask = CFM_BOLD;
  if (is_error) {
    style.dwEffects = (style.dwEffects & ~CFE_AUTOCOLOR) | CFE_BOLD;
    style.dwMask |= CFM_COLOR;
    style.crTextColor = ERROR_COLOUR;
  }
  SendMessageA(pane, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&style));
  SendMessageA(pane, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
  SendMessageA(pane, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
  // After an error line, automatic colour returns and bold is turned off, so the line break and
  // later lines are plain.
  if (is_error) {
    style.dwEffects = (style.dwEffects | CFE_AUTOCOLOR) & ~CFE_BOLD;
    SendMessageA(pane, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&style));
  }
  SendMessageA(pane, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("\r\n"));
}

void set_progress(u32 percent) {
  // Called for every read: the bar is told only when it would move.
  static u32 shown = ~0u;
  if (percent == shown) return;
  shown = percent;
  SendMessageA(control(IDC_PROGRESS), PBM_SETPOS, percent, 0);
}

void finish_start_after_fatal() {
  start.finished = true;
  start.extracting = false;
  start.closed_by_fatal = true;
  HWND dialog = ui.start_dialog;
  if (dialog && IsWindow(dialog)) {
    SetDlgItemTextA(dialog, IDOK, load_message(MSG_CLOSE));
    EnableWindow(control(IDOK), TRUE);
    ShowWindow(dialog, SW_SHOWNORMAL);
    // With no script and no log there is nothing to read, so IDOK runs install at once: it sets
    // break_state 2 and ends the dialog, and the loop below does not start.
    if (!has_script() && !start.log_started) SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    // Until the user closes the dialog: waiting for messages, not spinning,
    // and only while there is a dialog to close.
    MSG message;
    // The loop ends on break_state 2 (from Close or Cancel), when the dialog is gone, or on
    // WM_QUIT or an error; IsDialogMessageA keeps the dialog's keyboard handling working in this
    // loop.
    while (break_state != 2 && IsWindow(dialog) && GetMessageA(&message, nullptr, 0, 0) > 0) {
      if (!IsDialogMessageA(dialog, &message)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    }
  }
}
