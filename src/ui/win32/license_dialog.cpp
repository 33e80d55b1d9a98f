// LICENSEDLG: the License command's text, to accept or decline.

#include "platform/memory.h"
#include "script/script_dialog.h"
#include "script/script_pass.h"
#include "script/settings.h"
#include "ui/resource_ids.h"
#include "ui/win32/start_dialog.h"
#include "ui/win32/text_viewer.h"
#include "ui/win32/ui_state.h"
#include "ui/win32/windows_api.h"

namespace {

// In PASS_LICENSE only the caption is the license dialog's; the rest of the
// script's effects belong to the start dialog.
class LicenseScriptDialog : public ScriptDialog {
 public:
  HWND window = nullptr;
  void set_caption(const char* text) override { SetWindowTextA(window, text); }
  void set_destination(const char*) override {}
  void add_destination_choice(const char*) override {}
  bool ask_yes_no(const char*, const char*) override { return false; }
  void end(int result) override { EndDialog(window, result); }
  bool is_visible() override { return IsWindowVisible(window) != 0; }
  void set_visible(bool visible) override { ShowWindow(window, visible ? SW_SHOW : SW_HIDE); }
};

void init_license_dialog(HWND dialog) {
  // Fitted to this box already by the start dialog, which has one of the same size.
  if (ui.picture)
    SendDlgItemMessageA(dialog, IDC_LICENSE_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(ui.picture));
  // Rich-edit requests; the template's plain edit control ignores them.
  SendDlgItemMessageA(dialog, IDC_LICENSE_TEXT, EM_EXLIMITTEXT, 0, 65536);
  SendDlgItemMessageA(dialog, IDC_LICENSE_TEXT, EM_SETBKGNDCOLOR, 0, GetSysColor(COLOR_BTNFACE));
  LicenseScriptDialog script_dialog;
  script_dialog.window = dialog;
  run_script_pass(&script_dialog, reinterpret_cast<const char*>(start_script_buffer().data()), PASS_LICENSE);
  if (!script_settings.license_text) {
    EndDialog(dialog, 1);  // nothing to accept
    return;
  }
  ui.license_viewer->show_text(ui.instance, GetDlgItem(dialog, IDC_LICENSE_TEXT), script_settings.license_text);
  mem_free(script_settings.license_text);
  script_settings.license_text = nullptr;
}

INT_PTR CALLBACK license_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  dialog_hook(dialog, message, "LICENSEDLG");
  if (message == WM_INITDIALOG) {
    init_license_dialog(dialog);
    // The answer has the focus, not the text (which would show all selected).
    SetFocus(GetDlgItem(dialog, IDOK));
    return FALSE;
  }
  if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wparam) == IDOK ? 1 : 0);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

INT_PTR run_license_dialog(HWND owner) { return DialogBoxParamA(ui.instance, "LICENSEDLG", owner, license_proc, 0); }
