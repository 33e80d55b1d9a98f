// Drives an installer's windows the way a user would, for the tests under
// Wine: starts the program, then follows a file of steps (find a window by
// its title, list its controls, read and set texts, press buttons), and
// ends with the program's exit code. Everything it sees goes to stdout.
//
//   ui_driver STEPS PROGRAM [ARGUMENTS...]
//
// Steps, one a line:  wait TITLE | dump | windows (dump all the program's
// windows) | geometry (the client area, and each control's place, style and
// text extent) | text ID | set ID TEXT | press ID |
// waittext ID TEXT | choose ID TEXT (in tree view ID, open the selected item
// and select its child of that text) | progress ID | gone | sleep MS | watch (report every
// window the program shows until it ends) | auto (press Install or Close in the
// start dialog, No in the replace prompt, Cancel everywhere else, until the
// program ends: the answers of the front end that had no dialogs).
#include <stdio.h>
#include <string.h>
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <shellapi.h>

namespace {

constexpr DWORD STEP_TIMEOUT_MS = 60000;
constexpr DWORD RUN_TIMEOUT_MS = 300000;
constexpr int START_DIALOG_PROGRESS = 104;
constexpr int REPLACE_PROMPT_NO = 109;

PROCESS_INFORMATION child;
HWND current = nullptr;

struct Search {
  const char* title;
  HWND found;
};

bool is_ours(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid == child.dwProcessId && IsWindowVisible(window);
}

BOOL CALLBACK find_titled(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  char title[512];
  GetWindowTextA(window, title, sizeof title);
  if (is_ours(window) && strcmp(title, search->title) == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// The control's text through the window (marshalled across processes).
void control_text(HWND window, char* out, int size) {
  out[0] = 0;
  DWORD_PTR result;
  if (!SendMessageTimeoutA(window, WM_GETTEXT, size, reinterpret_cast<LPARAM>(out), SMTO_ABORTIFHUNG, 5000, &result))
    out[0] = 0;
  out[size - 1] = 0;
}

// Line breaks as "\n", so that one control stays on one output line.
void print_escaped(const char* text) {
  for (const char* p = text; *p; p++) {
    if (*p == '\r') continue;
    if (*p == '\n')
      fputs("\\n", stdout);
    else
      putchar(*p);
  }
}

BOOL CALLBACK dump_control(HWND window, LPARAM) {
  char class_name[64], text[8192];
  GetClassNameA(window, class_name, sizeof class_name);
  control_text(window, text, sizeof text);
  printf("control %s|%d|", class_name, GetDlgCtrlID(window));
  print_escaped(text);
  printf("|%d|%d\n", IsWindowEnabled(window) ? 1 : 0, IsWindowVisible(window) ? 1 : 0);
  return TRUE;
}

void dump(HWND window) {
  char title[512];
  GetWindowTextA(window, title, sizeof title);
  RECT r;
  GetWindowRect(window, &r);
  printf("window %s|%ld|%ld\n", title, r.right - r.left, r.bottom - r.top);
  LONG ex_style = GetWindowLongA(window, GWL_EXSTYLE);
  printf("layout %s\n", ex_style & WS_EX_LAYOUTRTL ? "rtl" : "ltr");
  EnumChildWindows(window, dump_control, 0);
}

BOOL CALLBACK dump_ours(HWND window, LPARAM) {
  if (is_ours(window)) dump(window);
  return TRUE;
}

// The room a text takes as one line in the installer's dialog font (every
// template asks for 8-point MS Sans Serif, which the dialog manager sizes for
// the screen's DPI); the ampersand that marks an access key takes none.
SIZE text_extent(const char* text) {
  char shown[1024];
  int length = 0;
  for (const char* p = text; *p && length < int(sizeof shown) - 1; p++) {
    if (*p == '&' && *++p == 0) break;
    shown[length++] = *p;
  }
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFontA(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
  HGDIOBJ previous = SelectObject(dc, font);
  SIZE size = {0, 0};
  GetTextExtentPoint32A(dc, shown, length, &size);
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return size;
}

// Where a control of the current window lies in its client area, its style,
// and its text's extent.
BOOL CALLBACK measure_control(HWND control, LPARAM) {
  if (GetParent(control) != current) return TRUE;
  char class_name[64], text[1024];
  GetClassNameA(control, class_name, sizeof class_name);
  control_text(control, text, sizeof text);
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, current, reinterpret_cast<POINT*>(&r), 2);
  SIZE extent = text_extent(text);
  printf("box %d|%s|%lx|%ld|%ld|%ld|%ld|%ld|%ld|%d\n", GetDlgCtrlID(control), class_name,
         static_cast<unsigned long>(GetWindowLongA(control, GWL_STYLE)), r.left, r.top, r.right, r.bottom, extent.cx,
         extent.cy, IsWindowVisible(control) ? 1 : 0);
  return TRUE;
}

void measure(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  HDC screen = GetDC(nullptr);
  printf("client %ld|%ld|%d\n", client.right, client.bottom, GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
  EnumChildWindows(window, measure_control, 0);
}

bool child_ended(DWORD wait_ms) { return WaitForSingleObject(child.hProcess, wait_ms) == WAIT_OBJECT_0; }

[[noreturn]] void give_up(const char* what) {
  printf("timeout %s\n", what);
  EnumWindows(dump_ours, 0);
  fflush(stdout);
  TerminateProcess(child.hProcess, 250);
  ExitProcess(250);
}

template <class Condition>
void wait_for(const char* what, Condition condition) {
  for (DWORD waited = 0; !condition(); waited += 50) {
    if (waited > STEP_TIMEOUT_MS) give_up(what);
    Sleep(50);
  }
}

void press(HWND window, int id) {
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

// The start dialog carries the progress bar.
bool is_start_dialog(HWND window) {
  char class_name[64] = "";
  GetClassNameA(GetDlgItem(window, START_DIALOG_PROGRESS), class_name, sizeof class_name);
  return lstrcmpiA(class_name, "msctls_progress32") == 0;
}

// The text of a tree-view item: the control keeps it in its own process, so
// the request and the answer travel through memory there.
void tree_item_text(HWND tree, HTREEITEM item, char* out, int size) {
  out[0] = 0;
  struct Request {
    TVITEMA item;
    char text[512];
  } request = {};
  auto* remote = static_cast<Request*>(
      VirtualAllocEx(child.hProcess, nullptr, sizeof request, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (!remote) return;
  request.item.mask = TVIF_TEXT;
  request.item.hItem = item;
  request.item.pszText = remote->text;
  request.item.cchTextMax = sizeof request.text;
  DWORD_PTR result = 0;
  if (WriteProcessMemory(child.hProcess, remote, &request, sizeof request, nullptr) &&
      SendMessageTimeoutA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 5000, &result) &&
      result && ReadProcessMemory(child.hProcess, remote->text, out, size, nullptr))
    out[size - 1] = 0;
  VirtualFreeEx(child.hProcess, remote, 0, MEM_RELEASE);
}

LRESULT tree_message(HWND tree, UINT message, WPARAM wparam, LPARAM lparam) {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(tree, message, wparam, lparam, SMTO_ABORTIFHUNG, 5000, &result);
  return LRESULT(result);
}

// Opens the tree's selected item and selects its child of that text.
bool choose_tree_child(HWND tree, const char* text) {
  auto selected = reinterpret_cast<HTREEITEM>(tree_message(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  tree_message(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(selected));
  auto item = reinterpret_cast<HTREEITEM>(tree_message(tree, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(selected)));
  for (; item; item = reinterpret_cast<HTREEITEM>(tree_message(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(item)))) {
    char name[512];
    tree_item_text(tree, item, name, sizeof name);
    if (strcmp(name, text) == 0) return tree_message(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(item)) != 0;
  }
  return false;
}

BOOL CALLBACK answer_window(HWND window, LPARAM) {
  if (!is_ours(window) || !IsWindowEnabled(window)) return TRUE;
  if (is_start_dialog(window)) {
    if (IsWindowEnabled(GetDlgItem(window, IDOK))) press(window, IDOK);
  } else if (GetDlgItem(window, REPLACE_PROMPT_NO)) {
    press(window, REPLACE_PROMPT_NO);
  } else {
    press(window, IDCANCEL);
  }
  return TRUE;
}

void autopilot() {
  for (DWORD waited = 0; !child_ended(0); waited += 500) {
    if (waited > RUN_TIMEOUT_MS) give_up("auto");
    EnumWindows(answer_window, 0);
    Sleep(500);
  }
}

BOOL CALLBACK report_window(HWND window, LPARAM) {
  char title[512];
  if (is_ours(window) && GetWindowTextA(window, title, sizeof title) >= 0) printf("seen %s\n", title);
  return TRUE;
}

void watch() {
  for (DWORD waited = 0; !child_ended(0); waited += 20) {
    if (waited > RUN_TIMEOUT_MS) give_up("watch");
    EnumWindows(report_window, 0);
    Sleep(20);
  }
}

void run_step(char* line) {
  char* argument = strchr(line, ' ');
  if (argument) *argument++ = 0;
  if (strcmp(line, "wait") == 0) {
    Search search = {argument, nullptr};
    wait_for(argument, [&] {
      EnumWindows(find_titled, reinterpret_cast<LPARAM>(&search));
      return search.found != nullptr;
    });
    current = search.found;
    printf("found %s\n", argument);
  } else if (strcmp(line, "dump") == 0) {
    dump(current);
  } else if (strcmp(line, "geometry") == 0) {
    measure(current);
  } else if (strcmp(line, "windows") == 0) {
    EnumWindows(dump_ours, 0);
  } else if (strcmp(line, "text") == 0) {
    char text[65536];
    control_text(GetDlgItem(current, atoi(argument)), text, sizeof text);
    printf("text %s=", argument);
    print_escaped(text);
    putchar('\n');
  } else if (strcmp(line, "set") == 0) {
    char* text = strchr(argument, ' ');
    text = text ? text + 1 : const_cast<char*>("");
    DWORD_PTR result;
    SendMessageTimeoutA(GetDlgItem(current, atoi(argument)), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 5000, &result);
  } else if (strcmp(line, "choose") == 0) {
    char* text = strchr(argument, ' ');
    text = text ? text + 1 : const_cast<char*>("");
    HWND tree = GetDlgItem(current, atoi(argument));
    wait_for(argument, [&] { return choose_tree_child(tree, text); });
    printf("chose %s\n", text);
  } else if (strcmp(line, "press") == 0) {
    press(current, atoi(argument));
  } else if (strcmp(line, "waittext") == 0) {
    char* expected = strchr(argument, ' ');
    expected = expected ? expected + 1 : const_cast<char*>("");
    HWND control = GetDlgItem(current, atoi(argument));
    wait_for(argument, [&] {
      char text[1024];
      control_text(control, text, sizeof text);
      return strcmp(text, expected) == 0;
    });
  } else if (strcmp(line, "gone") == 0) {
    wait_for("gone", [] { return !IsWindow(current) || !IsWindowVisible(current); });
  } else if (strcmp(line, "sleep") == 0) {
    Sleep(DWORD(atoi(argument)));
  } else if (strcmp(line, "progress") == 0) {
    DWORD_PTR position = 0;
    SendMessageTimeoutA(GetDlgItem(current, atoi(argument)), PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 5000, &position);
    printf("progress %lu\n", static_cast<unsigned long>(position));
  } else if (strcmp(line, "watch") == 0) {
    watch();
  } else if (strcmp(line, "auto") == 0) {
    autopilot();
  }
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: ui_driver STEPS PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  // The program's name and arguments as the wide command line has them (the
  // tests' folders may hold characters outside the code page); quoted only
  // where needed, since the installer reads its switches outside quotes.
  // Coordinates as the screen has them, whatever the system's scale.
  SetProcessDPIAware();
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  static wchar_t command[32768];
  for (int i = 2; i < count; i++) {
    bool quote = i == 2 || !wide[i][0] || wcschr(wide[i], L' ');
    if (i > 2) lstrcatW(command, L" ");
    if (quote) lstrcatW(command, L"\"");
    lstrcatW(command, wide[i]);
    if (quote) lstrcatW(command, L"\"");
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child)) {
    printf("cannot start the program (%lu)\n", GetLastError());
    return 2;
  }
  FILE* steps = fopen(argv[1], "r");
  char line[4096];
  while (steps && fgets(line, sizeof line, steps)) {
    line[strcspn(line, "\r\n")] = 0;
    if (line[0]) run_step(line);
  }
  if (steps) fclose(steps);
  if (!child_ended(RUN_TIMEOUT_MS)) give_up("exit");
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  printf("exit %lu\n", code);
  return int(code);
}
