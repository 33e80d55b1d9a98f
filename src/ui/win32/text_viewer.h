// Shows an HTML (or plain) text over a placeholder control of a dialog: in
// the system's web-browser control where it can be used, otherwise as plain
// text in the placeholder itself.
#pragma once

#include "ui/win32/windows_api.h"

class BrowserSite;
struct IWebBrowser2;

class TextViewer {
 public:
  ~TextViewer() { release(); }
  // Destroys the window and ends this viewer's use of OLE.
  void release();
  // The caller keeps the text. Messages may be dispatched while the browser
  // loads the document.
  void show_text(HINSTANCE instance, HWND placeholder, const char* text);
  // Destroys the viewer's window, with the browser; the placeholder stays
  // hidden until its owner shows it.
  void destroy_window();

  // Used by the viewer window's procedure.
  void create_browser(HWND window);
  void resize_browser(int width, int height);
  void release_browser();

 private:
  bool load_html();
  bool load_stream(IStream* stream);

  HINSTANCE instance_ = nullptr;
  HWND window_ = nullptr;
  BrowserSite* site_ = nullptr;
  IWebBrowser2* browser_ = nullptr;
  const char* text_ = nullptr;
  bool ole_initialised_ = false;
  bool loaded_ = false;
};
