/*
 * Shows the start text in a hosted web-browser control laid over a placeholder edit control, and
 * falls back to plain text in that edit when no browser document can be loaded. show_text creates
 * a child window of its own class and passes the TextViewer as the creation parameter. The window
 * procedure sends WM_CREATE to create_browser, which embeds the control and loads the text through
 * load_html and load_stream, so loaded_ is already set when CreateWindowExA returns. text_ is
 * therefore valid only during show_text. WM_SIZE resizes the control and WM_DESTROY releases it,
 * so destroying the window tears the browser down, while release also undoes the OLE
 * initialisation.
 */
#include "ui/win32/text_viewer.h"

#include "platform/memory.h"
#include "platform/os.h"
#include "ui/html_text.h"
#include "ui/win32/browser_site.h"
#include "ui/win32/windows_api.h"

namespace {

const char CLASS_NAME[] = "ZepHtmlClassName";
// Longest time load_stream waits for the browser to deliver a document.
constexpr DWORD DOCUMENT_WAIT_MS = 10000;
// Added only when UTF-8 is used; the charset value that follows it can be spoilt later so that the
// browser reads ANSI.
const char CHARSET_HEAD[] = "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=";

template <class T>
T* query(IUnknown* object, REFIID iid) {
  void* out = nullptr;
  if (!object || FAILED(object->QueryInterface(iid, &out))) return nullptr;
  return static_cast<T*>(out);
}

LRESULT CALLBACK viewer_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // WM_NCCREATE carries the TextViewer passed to CreateWindowExA; storing it first lets WM_CREATE
  // reach create_browser.
  if (message == WM_NCCREATE)
    SetWindowLongPtrA(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams));
  auto* viewer = reinterpret_cast<TextViewer*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (viewer) {
    if (message == WM_CREATE) viewer->create_browser(window);
    if (message == WM_SIZE) viewer->resize_browser(LOWORD(lparam), HIWORD(lparam));
    if (message == WM_DESTROY) viewer->release_browser();
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

void register_viewer_class(HINSTANCE instance) {
  WNDCLASSA window_class = {};
  window_class.style = CS_DBLCLKS | CS_OWNDC | CS_SAVEBITS;
  window_class.lpfnWndProc = viewer_window_proc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512) /* IDC_ARROW */);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = CLASS_NAME;
  RegisterClassA(&window_class);  // a repeated registration fails harmlessly
}

// Windows 95 itself (9x before build 1998) has no UTF-8 conversion.
bool utf8_supported() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  return !(version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && LOWORD(version.dwBuildNumber) < 1998);
}

// The document from ANSI to UTF-8 behind a byte-order mark, in the block
// itself; false when a conversion failed.
bool convert_to_utf8(char* block, int size) {
  // Passing -1 includes the terminator in the count.
  int units = MultiByteToWideChar(CP_ACP, 0, block, -1, nullptr, 0);
  if (units <= 0) return false;
  wchar_t* wide = static_cast<wchar_t*>(mem_alloc(size_t(units) * sizeof(wchar_t)));
  if (!wide) return false;
  // The ANSI text is held in wide form before UTF-8 is written back into the same block at offset
  // 3, leaving room for the 3-byte mark; size - 3 bounds the output.
  bool done = MultiByteToWideChar(CP_ACP, 0, block, -1, wide, units) > 0 &&
              WideCharToMultiByte(CP_UTF8, 0, wide, -1, block + 3, size - 3, nullptr, nullptr) > 0;
  mem_free(wide);
  if (done) memcpy(block, "\xEF\xBB\xBF", 3);
  return done;
}

// The browser control without an HTML engine behind it never delivers a
// document: then the fallback comes at once rather than after the wait.
bool html_engine_present() {
  static const CLSID html_document = {0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};
  // Only whether a class factory can be obtained is checked, and the factory is released at once.
  IClassFactory* factory = nullptr;
  if (FAILED(CoGetClassObject(html_document, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                              reinterpret_cast<void**>(&factory))) ||
      !factory)
    return false;
  factory->Release();
  return true;
}

}  // namespace

void TextViewer::release() {
  destroy_window();
  // ole_initialised_ pairs the one OleInitialize in show_text with a single OleUninitialize.
  if (ole_initialised_) OleUninitialize();
  ole_initialised_ = false;
}

void TextViewer::show_text(HINSTANCE instance, HWND placeholder, const char* text) {
  if (!ole_initialised_) {
    OleInitialize(nullptr);
    InitCommonControls();
    ole_initialised_ = true;
  }
  // Cleared before the window is created; create_browser sets it during CreateWindowExA through
  // WM_CREATE.
  loaded_ = false;
  instance_ = instance;
  ShowWindow(placeholder, SW_HIDE);
  register_viewer_class(instance);
  text_ = text;

  HWND parent = GetParent(placeholder);
  RECT r;
  GetWindowRect(placeholder, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  destroy_window();
  // One pixel in from each side of the placeholder; this is passed as the creation parameter that
  // viewer_window_proc stores.
  window_ = CreateWindowExA(0, CLASS_NAME, "", WS_CHILD, r.left + 1, r.top, r.right - r.left - 2, r.bottom - r.top,
                            parent, nullptr, instance, this);
  if (window_) {
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
  }
  // No document was loaded (no window, no engine, a failure or a timeout), so the placeholder is
  // shown again with fallback_text's plain text, which is freed afterwards.
  if (!loaded_) {
    destroy_window();
    ShowWindow(placeholder, SW_SHOW);
    char* plain = fallback_text(text);
    if (plain) SetWindowTextA(placeholder, plain);
    mem_free(plain);
  }
  text_ = nullptr;
}

void TextViewer::destroy_window() {
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
  window_ = nullptr;
}

void TextViewer::create_browser(HWND window) {
  // NT 4.0 and older have no browser control that can be hosted this way.
  int nt = os::nt_major_version();
  window_ = window;
  // Returning here leaves loaded_ false, so show_text falls back to plain text.
  if ((nt >= 1 && nt <= 4) || !html_engine_present()) return;
  // site_ exists before the control; if creation fails it remains without a control, and
  // release_browser still releases it.
  site_ = new BrowserSite(window);
  CLSID class_id;
  IUnknown* control = nullptr;
  if (FAILED(CLSIDFromString(const_cast<LPOLESTR>(L"Shell.Explorer"), &class_id)) ||
      FAILED(CoCreateInstance(class_id, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                              reinterpret_cast<void**>(&control))) ||
      !control)
    return;
  site_->control = control;
  IOleClientSite* client_site = static_cast<IOleClientSite*>(site_);
  if (IOleObject* object = query<IOleObject>(control, IID_IOleObject)) {
    object->SetClientSite(client_site);
    if (IPersistStreamInit* persist = query<IPersistStreamInit>(control, IID_IPersistStreamInit)) {
      persist->InitNew();
      persist->Release();
    }
    // In-place activation, showing and UI activation follow in this order, all within the window's
    // object_rect.
    object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, client_site, 0, window, &site_->object_rect);
    object->DoVerb(OLEIVERB_SHOW, nullptr, client_site, 0, window, &site_->object_rect);
    object->DoVerb(OLEIVERB_UIACTIVATE, nullptr, client_site, 0, window, &site_->object_rect);
    object->Release();
  }
  browser_ = query<IWebBrowser2>(control, IID_IWebBrowser2);
  // Offline mode keeps the browser from going to the network.
  if (browser_) browser_->put_Offline(VARIANT_TRUE);
  loaded_ = load_html();
}

void TextViewer::resize_browser(int width, int height) {
  if (!site_ || !site_->control) return;
  site_->object_rect = {0, 0, width, height};
  if (IOleInPlaceObject* in_place = query<IOleInPlaceObject>(site_->control, IID_IOleInPlaceObject)) {
    in_place->SetObjectRects(&site_->object_rect, &site_->object_rect);
    in_place->Release();
  }
}

// Teardown runs in this order: Close and clearing the client site, then UI and in-place
// deactivation, then the last references to the control and the site.
void TextViewer::release_browser() {
  if (browser_) browser_->Release();
  browser_ = nullptr;
  if (!site_) return;
  if (IUnknown* control = site_->control) {
    if (IOleObject* object = query<IOleObject>(control, IID_IOleObject)) {
      object->Close(OLECLOSE_NOSAVE);
      object->SetClientSite(nullptr);
      object->Release();
    }
    if (IOleInPlaceObject* in_place = query<IOleInPlaceObject>(control, IID_IOleInPlaceObject)) {
      in_place->UIDeactivate();
      in_place->InPlaceDeactivate();
      in_place->Release();
    }
    control->Release();
    site_->control = nullptr;
  }
  site_->Release();
  site_ = nullptr;
}

bool TextViewer::load_html() {
  if (!browser_) return false;
  BSTR blank = SysAllocString(L"about:blank");
  // Navigating to about:blank makes the browser create the document that load_stream later fills
  // from the stream.
  HRESULT navigated = browser_->Navigate(blank, nullptr, nullptr, nullptr, nullptr);
  SysFreeString(blank);
  // Without a document engine no document will come: no use waiting for one.
  if (FAILED(navigated)) return false;
  bool is_html = looks_like_html(text_);

  int length = lstrlenA(text_);
  // Six bytes per character plus 256: a 1000-character text gets 6256 zeroed bytes for the markup
  // and the conversions.
  int size = length * 6 + 256;
  HGLOBAL memory = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size_t(size));
  if (!memory) return false;
  char* block = static_cast<char*>(memory);
  bool utf8 = utf8_supported();
  lstrcpyA(block, "<html>");
  char* charset = nullptr;
  if (utf8) {
    lstrcatA(block, CHARSET_HEAD);
    // charset points at the value's first character so that it can be spoilt below.
    charset = block + lstrlenA(block);
    lstrcatA(block, "utf-8\"></head>");
  }
  const char* body = text_;
  while (*body == ' ') body++;
  // A text starting with <html>, after leading blanks and in any case, is appended without its own
  // tag, since block already begins with one; any other text is appended whole and closed with
  // </html>.
  if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, body, 6, "<html>", 6) == CSTR_EQUAL) {
    lstrcatA(block, body + 6);
  } else {
    lstrcatA(block, text_);
    lstrcatA(block, "</html>");
  }
  if (!is_html) plain_to_html(block);
  // An unrecognised charset makes the browser read the text as ANSI.
  if (utf8 && !convert_to_utf8(block, size)) charset[0] = '_';

  IStream* stream = nullptr;
  bool loaded = false;
  // With TRUE the stream owns memory and frees it on its last release; the memory is freed here
  // only when no stream could be created.
  if (SUCCEEDED(CreateStreamOnHGlobal(memory, TRUE, &stream))) {
    loaded = load_stream(stream);
    stream->Release();
  } else {
    GlobalFree(memory);
  }
  return loaded;
}

bool TextViewer::load_stream(IStream* stream) {
  IDispatch* document = nullptr;
  DWORD start = GetTickCount();
  // Waits for the document while pumping messages: PM_NOREMOVE only checks for a message and
  // GetMessageA then takes it, and when none is pending the loop sleeps 10 ms.
  while (FAILED(browser_->get_Document(&document)) || !document) {
    document = nullptr;
    // Unsigned subtraction keeps the elapsed time right across GetTickCount wrapping.
    if (GetTickCount() - start > DOCUMENT_WAIT_MS) return false;
    MSG message;
    if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) && GetMessageA(&message, nullptr, 0, 0)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    } else {
      Sleep(10);
    }
  }
  bool loaded = false;
  if (IPersistStreamInit* persist = query<IPersistStreamInit>(document, IID_IPersistStreamInit)) {
    // The document is reset with InitNew, and then the stream is loaded as its content.
    loaded = SUCCEEDED(persist->InitNew()) && SUCCEEDED(persist->Load(stream));
    persist->Release();
  }
  document->Release();
  return loaded;
}
