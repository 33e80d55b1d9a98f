/*
 * Implements the OLE site interfaces that the browser control asks its container for, all on one
 * BrowserSite object. The control gets the host window and its client rectangle through GetWindow
 * and GetWindowContext. Most other requests are declined or accepted without action. The object
 * deletes itself, and releases the control it holds, when Release drops the last reference.
 */
#include "ui/win32/browser_site.h"

#include "ui/win32/windows_api.h"

STDMETHODIMP BrowserSite::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // IUnknown answers with the IOleClientSite pointer, so every IUnknown query on the object gives
  // the same pointer.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite))
    *out = static_cast<IOleClientSite*>(this);
  else if (IsEqualIID(iid, IID_IOleInPlaceSite))
    *out = static_cast<IOleInPlaceSite*>(this);
  else if (IsEqualIID(iid, IID_IOleInPlaceFrame))
    *out = static_cast<IOleInPlaceFrame*>(this);
  else if (IsEqualIID(iid, IID_IDispatch))
    *out = static_cast<IDispatch*>(this);
  else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Each interface handed out counts as a reference, as COM requires.
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) BrowserSite::AddRef() { return ULONG(++references_); }

STDMETHODIMP_(ULONG) BrowserSite::Release() {
  if (--references_ > 0) return ULONG(references_);
  // The control is released only with the site's last reference.
  if (control) control->Release();
  delete this;
  return 0;
}

STDMETHODIMP BrowserSite::GetWindow(HWND* window) {
  // When the host window is gone, the out pointer is left untouched and S_FALSE is returned.
  if (!IsWindow(host_)) return S_FALSE;
  *window = host_;
  return S_OK;
}

STDMETHODIMP BrowserSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                           LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  *frame = static_cast<IOleInPlaceFrame*>(this);
  // The frame returned is this object, and the caller owns the reference added here.
  AddRef();
  *document = nullptr;
  RECT client = {0, 0, 0, 0};
  GetClientRect(host_, &client);
  *position = *clip = client;
  info->cb = sizeof(OLEINPLACEFRAMEINFO);
  info->fMDIApp = FALSE;
  info->hwndFrame = host_;
  info->haccel = nullptr;
  info->cAccelEntries = 0;
  return S_OK;
}

STDMETHODIMP BrowserSite::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) {
  // No ambient names are known, so every name maps to DISPID_UNKNOWN.
  if (ids) ids[0] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}
