// REPLACEFILEDLG and RENAMEDLG: whether an existing file is replaced, and
// under which name the new one goes instead.

#include "platform/text.h"
#include "platform/user_ops.h"
#include "script/settings.h"
#include "ui/messages.h"
#include "ui/resource_ids.h"
#include "ui/win32/prompts.h"
#include "ui/win32/ui_state.h"
#include "ui/win32/windows_api.h"

namespace {

// Size handed to answer_text_prompt for the new name, so the rename box copies at most this many
// bytes into the caller's name.
constexpr int RENAME_LIMIT = 80;  // 79 characters and the terminator
// The replace dialog ends with these values, and ask_replace_dialog uses them for its scripted
// answers too; 0 and -1, which DialogBoxParamA returns when the dialog could not be shown, match
// none of them and fall to the No branch.
enum Decision { YES = 1, NO = 2, YES_TO_ALL = 3, RENAME = 4, CANCEL = 5, NO_TO_ALL = 6 };

// Passed through the dialog parameter and read only during WM_INITDIALOG, so it can live on
// ask_replace_dialog's stack.
struct ReplaceRequest {
  const char* name;
  u32 new_size;
  u32 new_dos_time;
};

// Digits grouped by the user's thousands separator, no decimals.
void format_number(u32 value, char* out) {
  // Cached across calls: the locale is asked once, and only the separator's first byte is kept.
  // GetLocaleInfoA counts the terminator, so a result below 2 means it failed or gave nothing, and
  // ',' is used.
  static char separator[4] = "";
  if (!separator[0]) {
    char locale_separator[8];
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, locale_separator, sizeof locale_separator) < 2)
      locale_separator[0] = ',';
    separator[0] = locale_separator[0];
  }
  char digits[16];
  format(digits, "%u", value);
  // No decimals, no leading zero, groups of 3: with '.' as the separator, 1234567 becomes
  // "1.234.567". out must hold 20 bytes, and the plain digits are copied when formatting fails.
  NUMBERFMTA number = {0, 0, 3, const_cast<char*>("."), separator, 0};
  if (!GetNumberFormatA(LOCALE_USER_DEFAULT, 0, digits, &number, out, 20)) copy_text(out, digits, 20);
}

// "modified on" with the date and time (without seconds) in the user's formats.
void format_modified(const SYSTEMTIME& time, char* out) {
  // Both start empty, so a failed date or time call leaves a blank rather than stray bytes in the
  // text.
  char date[50] = "", clock[50] = "";
  GetDateFormatA(LOCALE_USER_DEFAULT, 0, &time, nullptr, date, sizeof date);
  GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &time, nullptr, clock, sizeof clock);
  format(out, "%s %s %s", load_message(MSG_MODIFIED_ON), date, clock);
}

void set_size_text(HWND dialog, int id, u32 size) {
  char number[24], text[64];
  format_number(size, number);
  format(text, "%s %s", number, load_message(MSG_BYTES));
  SetDlgItemTextA(dialog, id, text);
}

// Forward slashes become backslashes because the name is used as a path for the shell icon and for
// FindFirstFileA.
void init_replace_dialog(HWND dialog, const ReplaceRequest& request) {
  char name[NAME_SIZE];
  copy_text(name, request.name, NAME_SIZE);
  for (char* p = name; *p; p++)
    if (*p == '/') *p = '\\';
  SetDlgItemTextA(dialog, IDC_REPLACE_NAME, name);
  SHFILEINFOA info = {};
  SHGetFileInfoA(name, 0, &info, sizeof info, SHGFI_ICON);
  SendDlgItemMessageA(dialog, IDC_OLD_ICON, STM_SETICON, reinterpret_cast<WPARAM>(info.hIcon), 0);

  // When the existing file cannot be found, only its name and icon are shown; times, sizes and the
  // new icon stay empty.
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(name, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FindClose(search);
  char text[256];
  FILETIME local;
  SYSTEMTIME time;
  if (FileTimeToLocalFileTime(&found.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &time)) {
    format_modified(time, text);
    SetDlgItemTextA(dialog, IDC_OLD_TIME, text);
  }
  // A folder shows no old size.
  bool is_folder = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  if (!is_folder) set_size_text(dialog, IDC_OLD_SIZE, found.nFileSizeLow);
  // The new file is shown with the same icon as the existing one.
  SendDlgItemMessageA(dialog, IDC_NEW_ICON, STM_SETICON, reinterpret_cast<WPARAM>(info.hIcon), 0);

  // The archive's time is local already: no time-zone conversion.
  u32 date = request.new_dos_time >> 16, clock = request.new_dos_time & 0xFFFF;
  // DOS date bits 15-9 hold years since 1980, 8-5 the month and 4-0 the day; in the time, bits
  // 15-11 hold hours, 10-5 minutes and 4-0 two-second units, so a clock of 0x7BCF gives 15:30:30.
  SYSTEMTIME packed = {};
  packed.wYear = WORD((date >> 9) + 1980);
  packed.wMonth = WORD((date >> 5) & 15);
  packed.wDay = WORD(date & 31);
  packed.wHour = WORD(clock >> 11);
  packed.wMinute = WORD((clock >> 5) & 63);
  packed.wSecond = WORD((clock & 31) * 2);
  format_modified(packed, text);
  SetDlgItemTextA(dialog, IDC_NEW_TIME, text);
  // For a folder, the new size appears only when it is nonzero.
  if (!is_folder || request.new_size != 0) set_size_text(dialog, IDC_NEW_SIZE, request.new_size);
}

// Each of the six buttons, and Escape through IDCANCEL, ends the dialog with its Decision; any
// other command returns FALSE.
INT_PTR CALLBACK replace_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  dialog_hook(dialog, message, "REPLACEFILEDLG");
  if (message == WM_INITDIALOG) {
    init_replace_dialog(dialog, *reinterpret_cast<ReplaceRequest*>(lparam));
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  int decision = 0;
  switch (LOWORD(wparam)) {
    case IDC_REPLACE_YES:
      decision = YES;
      break;
    case IDC_REPLACE_NO:
      decision = NO;
      break;
    case IDC_REPLACE_YES_TO_ALL:
      decision = YES_TO_ALL;
      break;
    case IDC_REPLACE_RENAME:
      decision = RENAME;
      break;
    case IDC_REPLACE_CANCEL:
    case IDCANCEL:
      decision = CANCEL;
      break;
    case IDC_REPLACE_NO_TO_ALL:
      decision = NO_TO_ALL;
      break;
    default:
      return FALSE;
  }
  // The single icon from SHGetFileInfoA sits in both static controls, and it is destroyed once,
  // through the old-icon control, before the dialog ends.
  HICON icon = reinterpret_cast<HICON>(SendDlgItemMessageA(dialog, IDC_OLD_ICON, STM_GETICON, 0, 0));
  if (icon) DestroyIcon(icon);
  EndDialog(dialog, decision);
  return TRUE;
}

// name is the caller's buffer: it is shown as both the old and the new name, and on OK it is
// overwritten with the edited name, at most RENAME_LIMIT bytes.
INT_PTR CALLBACK rename_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  dialog_hook(dialog, message, "RENAMEDLG");
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lparam);
    SetDlgItemTextA(dialog, IDC_OLD_NAME, reinterpret_cast<char*>(lparam));
    SetDlgItemTextA(dialog, IDC_NEW_NAME, reinterpret_cast<char*>(lparam));
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  char* name = reinterpret_cast<char*>(GetWindowLongPtrA(dialog, DWLP_USER));
  return answer_text_prompt(dialog, wparam, IDC_NEW_NAME, name, RENAME_LIMIT);
}

}  // namespace

ReplaceAnswer ask_replace_dialog(char* name, u32 size, u32 dos_time) {
  // The loop repeats only for Rename: when the rename dialog is not confirmed, the replace
  // question is asked again.
  for (;;) {
    INT_PTR decision;
    // Once Yes to all or No to all has been chosen, the script settings answer every later
    // question without a dialog.
    if (script_settings.overwrite_always) {
      decision = YES;
    } else if (script_settings.overwrite_never) {
      decision = NO;
    } else {
      ReplaceRequest request = {name, size, dos_time};
      decision = DialogBoxParamA(ui.instance, "REPLACEFILEDLG", ui.start_dialog, replace_proc,
                                 reinterpret_cast<LPARAM>(&request));
    }
    switch (decision) {
      case YES_TO_ALL:
        script_settings.overwrite_always = true;
        [[fallthrough]];
      case YES:
        // Resetting the attributes to normal clears read-only and similar flags on the existing
        // file before it is replaced.
        SetFileAttributesA(name, FILE_ATTRIBUTE_NORMAL);
        return ReplaceAnswer::REPLACE;
      case NO_TO_ALL:
        script_settings.overwrite_never = true;
        return ReplaceAnswer::SKIP;
      case RENAME:
        if (DialogBoxParamA(ui.instance, "RENAMEDLG", ui.start_dialog, rename_proc, reinterpret_cast<LPARAM>(name)) ==
            1)
          return ReplaceAnswer::RENAME;
        continue;  // the replace question again
      // Cancel also sets break_state to stop the run.
      case CANCEL:
        break_state = 1;
        return ReplaceAnswer::CANCEL;
      default:  // No, or no dialog could be shown
        return ReplaceAnswer::SKIP;
    }
  }
}
