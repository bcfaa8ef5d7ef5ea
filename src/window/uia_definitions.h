#ifndef VELMO_WINDOW_UIA_DEFINITIONS_H_
#define VELMO_WINDOW_UIA_DEFINITIONS_H_

#include <windows.h>

#include <ole2.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>

// The part of UI Automation's documented interface that the toolchain's
// headers lack (they stop at the fragment interfaces) or that cannot be
// included from C++ (uiautomationcoreapi.h names a parameter `new`): the
// identifiers, pattern interfaces and functions the providers use, as
// Windows defines them.

namespace velmo {

inline constexpr CONTROLTYPEID kUiaButtonControlType = 50000;
inline constexpr CONTROLTYPEID kUiaListItemControlType = 50007;
inline constexpr CONTROLTYPEID kUiaListControlType = 50008;
inline constexpr CONTROLTYPEID kUiaProgressBarControlType = 50012;
inline constexpr CONTROLTYPEID kUiaTextControlType = 50020;
inline constexpr CONTROLTYPEID kUiaWindowControlType = 50032;

inline constexpr EVENTID kUiaFocusChangedEvent = 20005;
inline constexpr EVENTID kUiaLiveRegionChangedEvent = 20024;

inline constexpr HRESULT kUiaElementNotEnabled = static_cast<HRESULT>(0x80040200);
inline constexpr HRESULT kUiaElementNotAvailable = static_cast<HRESULT>(0x80040201);

// WM_GETOBJECT's lParam when UI Automation asks for the window's root.
inline constexpr LONG kUiaRootObjectId = -25;
// A runtime id that starts with this is made unique by the host window's.
inline constexpr int kUiaAppendRuntimeId = 3;

// The LiveSetting enumeration's values.
inline constexpr int kUiaLiveOff = 0;
inline constexpr int kUiaLivePolite = 1;

}  // namespace velmo

MIDL_INTERFACE("54fcb24b-e18e-47a2-b4d3-eccbe77599a2")
IInvokeProvider : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};
__CRT_UUID_DECL(IInvokeProvider,
                0x54fcb24b,
                0xe18e,
                0x47a2,
                0xb4,
                0xd3,
                0xec,
                0xcb,
                0xe7,
                0x75,
                0x99,
                0xa2)

MIDL_INTERFACE("36dc7aef-33e6-4691-afe1-2be7274b3d33")
IRangeValueProvider : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE SetValue(double value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Value(double* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL * read_only) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Maximum(double* maximum) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Minimum(double* minimum) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_LargeChange(double* change) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SmallChange(double* change) = 0;
};
__CRT_UUID_DECL(IRangeValueProvider,
                0x36dc7aef,
                0x33e6,
                0x4691,
                0xaf,
                0xe1,
                0x2b,
                0xe7,
                0x27,
                0x4b,
                0x3d,
                0x33)

extern "C" {
LRESULT WINAPI UiaReturnRawElementProvider(HWND window,
                                           WPARAM wparam,
                                           LPARAM lparam,
                                           IRawElementProviderSimple* provider);
HRESULT WINAPI UiaHostProviderFromHwnd(HWND window, IRawElementProviderSimple** provider);
HRESULT WINAPI UiaRaiseAutomationEvent(IRawElementProviderSimple* provider, EVENTID event);
// Ends every client's hold on one provider: the window's elements are gone.
HRESULT WINAPI UiaDisconnectProvider(IRawElementProviderSimple* provider);
}

#endif  // VELMO_WINDOW_UIA_DEFINITIONS_H_
