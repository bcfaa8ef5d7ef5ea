#ifndef VELMO_WINDOW_UIA_ELEMENT_H_
#define VELMO_WINDOW_UIA_ELEMENT_H_

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "layout/accessible_tree.h"
#include "window/uia_definitions.h"
#include "window/uia_element_set.h"

namespace velmo {

// Posted to the window when a client invokes a button; wParam is the
// Button. The window thread checks again that a click would act before it
// presses: between the element's check and the message, the screen may
// have moved on.
inline constexpr UINT kUiaInvokeMessage = WM_APP + 0x55;

// One node of a window's accessible tree as a UI Automation provider:
// node 0 is the fragment root hosted in the window, the others fragments
// under it. Buttons have the Invoke pattern, a progress bar with a known
// amount the read-only RangeValue pattern.
//
// A server-side provider without COM threading: UI Automation calls it on
// its own threads, so it reads nothing but copies of the set's snapshot.
class UiaElement final : public IRawElementProviderSimple,
                         public IRawElementProviderFragment,
                         public IRawElementProviderFragmentRoot,
                         public IInvokeProvider,
                         public IRangeValueProvider {
 public:
  UiaElement(std::shared_ptr<const UiaElementSet> set, size_t index)
      : set_(std::move(set)), index_(index) {}
  UiaElement(const UiaElement&) = delete;
  UiaElement& operator=(const UiaElement&) = delete;

  size_t index() const { return index_; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IRawElementProviderSimple
  HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override;
  HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** provider) override;
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* value) override;
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** host) override;

  // IRawElementProviderFragment
  HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction,
                                     IRawElementProviderFragment** found) override;
  HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** id) override;
  HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* rect) override;
  HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** roots) override;
  HRESULT STDMETHODCALLTYPE SetFocus() override;
  HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** root) override;

  // IRawElementProviderFragmentRoot
  HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double x,
                                                     double y,
                                                     IRawElementProviderFragment** found) override;
  HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** found) override;

  // IInvokeProvider
  HRESULT STDMETHODCALLTYPE Invoke() override;

  // IRangeValueProvider
  HRESULT STDMETHODCALLTYPE SetValue(double value) override;
  HRESULT STDMETHODCALLTYPE get_Value(double* value) override;
  HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* read_only) override;
  HRESULT STDMETHODCALLTYPE get_Maximum(double* maximum) override;
  HRESULT STDMETHODCALLTYPE get_Minimum(double* minimum) override;
  HRESULT STDMETHODCALLTYPE get_LargeChange(double* change) override;
  HRESULT STDMETHODCALLTYPE get_SmallChange(double* change) override;

 private:
  ~UiaElement() = default;

  // The set's snapshot while this element is in it; nothing once the
  // window is gone.
  std::optional<AccessibleSnapshot> read() const;
  HRESULT hand_out(std::optional<size_t> index, IRawElementProviderFragment** found) const;

  const std::shared_ptr<const UiaElementSet> set_;
  const size_t index_;
  std::atomic<ULONG> references_{1};
};

}  // namespace velmo

#endif  // VELMO_WINDOW_UIA_ELEMENT_H_
