// GETPASSWORD1 and ASKNEXTVOL with its file chooser.
#include "ui/win32/prompts.h"

#include "platform/paths.h"
#include "platform/text.h"
#include "ui/messages.h"
#include "ui/resource_ids.h"
#include "ui/win32/ui_state.h"
#include "ui/win32/windows_api.h"

namespace {

// Passed to the GETPASSWORD1 dialog through DialogBoxParamA's parameter: out receives the typed
// password (PASSWORD_SIZE bytes), and file_name is shown in the dialog.
struct PasswordRequest {
  char* out;
  const char* file_name;
};

// On WM_INITDIALOG the request pointer is kept in DWLP_USER so that later WM_COMMAND messages can
// find out; every command then goes to answer_text_prompt, which copies IDC_PASSWORD on OK.
INT_PTR CALLBACK password_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  dialog_hook(dialog, message, "GETPASSWORD1");
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lparam);
    SetDlgItemTextA(dialog, IDC_PASSWORD_FILE, reinterpret_cast<PasswordRequest*>(lparam)->file_name);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  auto* request = reinterpret_cast<PasswordRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
  return answer_text_prompt(dialog, wparam, IDC_PASSWORD, request->out, PASSWORD_SIZE);
}

// The system's file-open dialog for a volume; name holds NAME_SIZE bytes.
bool choose_volume_file(HWND owner, const char* title, char* name, const char* pattern) {
  // Filter list for the common dialog: pairs of display text and pattern, each NUL-terminated,
  // with an extra NUL at the end; end keeps two bytes back for that double terminator, and add
  // drops any string that would not fit.
  char filter[NAME_SIZE * 2 + 64];
  char* at = filter;
  char* end = filter + sizeof filter - 2;
  auto add = [&](const char* text) {
    int length = lstrlenA(text);
    if (at + length + 1 > end) return;
    lstrcpyA(at, text);
    at += length + 1;
  };
  // With a pattern such as "data.r01" the list is "data.r01", "data.r01", then the all-files text
  // and "*"; without a pattern only the all-files pair is added.
  if (pattern && *pattern) {
    add(pattern);
    add(pattern);
  }
  add(load_message(MSG_ALL_FILES));
  add("*");
  at[0] = at[1] = 0;

  char folder[MAX_PATH];
  OPENFILENAMEA dialog = {};
  dialog.lStructSize = 76;  // the layout every Windows version reads
  dialog.hwndOwner = owner;
  dialog.hInstance = ui.instance;
  dialog.lpstrFilter = filter;
  dialog.lpstrFile = name;
  dialog.nMaxFile = NAME_SIZE;
  dialog.lpstrTitle = title;
  dialog.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_NOTESTFILECREATE;
  // The dialog opens in the current directory only when name has no folder part, that is, when
  // point_to_name returns its start.
  if (point_to_name(name) == name && GetCurrentDirectoryA(MAX_PATH, folder)) dialog.lpstrInitialDir = folder;
  if (GetOpenFileNameA(&dialog)) return true;
  // The dialog rejects an initial name it cannot parse, and it is then shown once more with an
  // empty name; Cancel or any other failure returns false.
  if (CommDlgExtendedError() != FNERR_INVALIDFILENAME) return false;
  name[0] = 0;
  return GetOpenFileNameA(&dialog) != 0;
}

// name is the caller's NAME_SIZE buffer kept in DWLP_USER; Browse edits it in place and refreshes
// the edit box, and OK and Cancel go to answer_text_prompt.
INT_PTR CALLBACK next_volume_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  dialog_hook(dialog, message, "ASKNEXTVOL");
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lparam);
    SetDlgItemTextA(dialog, IDC_VOLUME_NAME, reinterpret_cast<char*>(lparam));
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  char* name = reinterpret_cast<char*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (LOWORD(wparam)) {
    case IDC_VOLUME_BROWSE: {
      char pattern[NAME_SIZE];
      // The current file-name part is copied out before the chooser overwrites name, and it
      // becomes the chooser's filter pattern.
      copy_text(pattern, point_to_name(name), NAME_SIZE);
      if (choose_volume_file(dialog, load_message(MSG_NEXT_VOLUME), name, pattern))
        SetDlgItemTextA(dialog, IDC_VOLUME_NAME, name);
      return TRUE;
    }
  }
  return answer_text_prompt(dialog, wparam, IDC_VOLUME_NAME, name, NAME_SIZE);
}

}  // namespace

// Any other command returns FALSE and is left to the dialog manager.
BOOL answer_text_prompt(HWND dialog, WPARAM wparam, int id, char* out, int size) {
  if (LOWORD(wparam) == IDOK) {
    GetDlgItemTextA(dialog, id, out, size);
    // No copy stays behind in the control (a password's, above all).
    SetDlgItemTextA(dialog, id, "");
    EndDialog(dialog, 1);
    return TRUE;
  }
  if (LOWORD(wparam) == IDCANCEL) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  return FALSE;
}

int ask_password_dialog(char* out, const char* file_name) {
  PasswordRequest request = {out, file_name};
  INT_PTR result =
      DialogBoxParamA(ui.instance, "GETPASSWORD1", ui.start_dialog, password_proc, reinterpret_cast<LPARAM>(&request));
  // DialogBoxParamA returns -1 or 0 when the dialog cannot be created; those results and Cancel
  // all give 0.
  return result == 1 ? 1 : 0;
}

int ask_next_volume_dialog(char* name) {
  INT_PTR result =
      DialogBoxParamA(ui.instance, "ASKNEXTVOL", ui.start_dialog, next_volume_proc, reinterpret_cast<LPARAM>(name));
  // The user's Cancel stops the run, as in every prompt; a prompt that could
  // not be shown only leaves the volume missing.
  if (result == 0) break_state = 1;
  return result == 1 ? 1 : 0;
}
