/*
 * Serves one UI Automation provider per node of an accessible tree. Each UiaElement holds a node
 * index and a set that supplies the current snapshot, the window handle and the elements for other
 * indices. Every call reads the snapshot afresh and answers kUiaElementNotAvailable when there is
 * none or when the index lies beyond it. Index 0 is the root: it is the fragment root and is
 * hosted by the window's own provider. Invoke only posts a message, so the button's action runs on
 * the window thread.
 */
#include "window/uia_element.h"

#include <oleauto.h>

#include <string>

#include "layout/dpi_scale.h"
#include "platform/win/wide.h"

namespace velmo {

namespace {

// Any role not listed falls back to the text control type.
CONTROLTYPEID uia_control_type(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::kWindow:
      return kUiaWindowControlType;
    case AccessibleRole::kText:
      return kUiaTextControlType;
    case AccessibleRole::kList:
      return kUiaListControlType;
    case AccessibleRole::kListItem:
      return kUiaListItemControlType;
    case AccessibleRole::kProgressBar:
      return kUiaProgressBarControlType;
    case AccessibleRole::kButton:
      return kUiaButtonControlType;
  }
  return kUiaTextControlType;
}

void set_variant_bool(VARIANT* value, bool flag) {
  value->vt = VT_BOOL;
  value->boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
}

void set_variant_int(VARIANT* value, int number) {
  value->vt = VT_I4;
  value->lVal = number;
}

// The UTF-8 name becomes a UTF-16 BSTR owned by the VARIANT, which the caller frees. On allocation
// failure vt stays VT_EMPTY.
HRESULT set_variant_string(VARIANT* value, const std::string& utf8) {
  const std::wstring wide = to_wide(utf8);
  BSTR text = ::SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (text == nullptr) {
    return E_OUTOFMEMORY;
  }
  value->vt = VT_BSTR;
  value->bstrVal = text;
  return S_OK;
}

// Only the node's own answers; every other property is left to UI
// Automation's defaults (VT_EMPTY).
HRESULT uia_node_property(const AccessibleNode& node, PROPERTYID property, VARIANT* value) {
  switch (property) {
    case UIA_NamePropertyId:
      return set_variant_string(value, node.name);
    case UIA_ControlTypePropertyId:
      set_variant_int(value, uia_control_type(node.role));
      return S_OK;
    case UIA_IsEnabledPropertyId:
      set_variant_bool(value, node.enabled);
      return S_OK;
    case UIA_IsKeyboardFocusablePropertyId:
      set_variant_bool(value, node.focusable);
      return S_OK;
    case UIA_HasKeyboardFocusPropertyId:
      set_variant_bool(value, node.focused);
      return S_OK;
    case UIA_LiveSettingPropertyId:
      set_variant_int(value, node.live == LiveSetting::kPolite ? kUiaLivePolite : kUiaLiveOff);
      return S_OK;
    default:
      return S_OK;
  }
}

// Adds the reference that a COM out-parameter carries to the caller.
template <typename T>
HRESULT hand_out_reference(T* object, T** out) {
  object->AddRef();
  *out = object;
  return S_OK;
}

// The node's drawn rectangle at the window's DPI, in screen pixels.
UiaRect uia_screen_rect(HWND window, const Rect& design, int dpi) {
  const Rect scaled = scale_rect(design, dpi);
  POINT origin{scaled.left, scaled.top};
  ::ClientToScreen(window, &origin);
  return UiaRect{static_cast<double>(origin.x), static_cast<double>(origin.y),
                 static_cast<double>(scaled.width()), static_cast<double>(scaled.height())};
}

}  // namespace

HRESULT UiaElement::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) {
    return E_POINTER;
  }
  *out = nullptr;
  const std::optional<AccessibleSnapshot> snapshot = read();
  // node is null once the snapshot is gone: the base interfaces are still handed out, but the
  // pattern interfaces are refused.
  const AccessibleNode* node = snapshot ? &snapshot->tree.nodes[index_] : nullptr;
  if (iid == __uuidof(IUnknown) || iid == __uuidof(IRawElementProviderSimple)) {
    *out = static_cast<IRawElementProviderSimple*>(this);
  } else if (iid == __uuidof(IRawElementProviderFragment)) {
    *out = static_cast<IRawElementProviderFragment*>(this);
  } else if (iid == __uuidof(IRawElementProviderFragmentRoot) && index_ == 0) {
    *out = static_cast<IRawElementProviderFragmentRoot*>(this);
  } else if (iid == __uuidof(IInvokeProvider) && node != nullptr &&
             node->role == AccessibleRole::kButton) {
    *out = static_cast<IInvokeProvider*>(this);
  } else if (iid == __uuidof(IRangeValueProvider) && node != nullptr && node->range_value) {
    *out = static_cast<IRangeValueProvider*>(this);
  } else {
    return E_NOINTERFACE;
  }
  // Every cast points at this same object, so one AddRef covers any interface.
  AddRef();
  return S_OK;
}

ULONG UiaElement::AddRef() {
  return ++references_;
}

ULONG UiaElement::Release() {
  const ULONG left = --references_;
  // The object deletes itself at zero, and the caller must not touch it afterwards.
  if (left == 0) {
    delete this;
  }
  return left;
}

// Server side and free-threaded: UI Automation calls in on its own threads
// and the element marshals nothing through COM.
HRESULT UiaElement::get_ProviderOptions(ProviderOptions* options) {
  if (options == nullptr) {
    return E_POINTER;
  }
  *options = ProviderOptions_ServerSideProvider;
  return S_OK;
}

HRESULT UiaElement::GetPatternProvider(PATTERNID pattern, IUnknown** provider) {
  if (provider == nullptr) {
    return E_POINTER;
  }
  *provider = nullptr;
  const std::optional<AccessibleSnapshot> snapshot = read();
  if (!snapshot) {
    return kUiaElementNotAvailable;
  }
  const AccessibleNode& node = snapshot->tree.nodes[index_];
  if (pattern == UIA_InvokePatternId && node.role == AccessibleRole::kButton) {
    *provider = static_cast<IInvokeProvider*>(this);
  } else if (pattern == UIA_RangeValuePatternId && node.range_value) {
    *provider = static_cast<IRangeValueProvider*>(this);
  } else {
    // S_OK with a null provider is UI Automation's answer for an unsupported pattern.
    return S_OK;
  }
  AddRef();
  return S_OK;
}

HRESULT UiaElement::GetPropertyValue(PROPERTYID property, VARIANT* value) {
  if (value == nullptr) {
    return E_POINTER;
  }
  // VT_EMPTY is set first so that every return, early or not, leaves a defined VARIANT.
  value->vt = VT_EMPTY;
  const std::optional<AccessibleSnapshot> snapshot = read();
  if (!snapshot) {
    return kUiaElementNotAvailable;
  }
  return uia_node_property(snapshot->tree.nodes[index_], property, value);
}

// The root stands on the window: its host provider adds what the system
// knows of the window (its place in the desktop's tree).
HRESULT UiaElement::get_HostRawElementProvider(IRawElementProviderSimple** host) {
  if (host == nullptr) {
    return E_POINTER;
  }
  *host = nullptr;
  // Only the root has a host; other nodes answer S_OK with null.
  if (index_ != 0) {
    return S_OK;
  }
  if (!read()) {
    return kUiaElementNotAvailable;
  }
  return ::UiaHostProviderFromHwnd(set_->window(), host);
}

HRESULT UiaElement::Navigate(NavigateDirection direction, IRawElementProviderFragment** found) {
  if (found == nullptr) {
    return E_POINTER;
  }
  *found = nullptr;
  const std::optional<AccessibleSnapshot> snapshot = read();
  if (!snapshot) {
    return kUiaElementNotAvailable;
  }
  const AccessibleTree& tree = snapshot->tree;
  // Directions that are not listed, and neighbours that do not exist, leave found null with S_OK.
  switch (direction) {
    case NavigateDirection_Parent:
      return hand_out(accessible_parent(tree, index_), found);
    case NavigateDirection_NextSibling:
      return hand_out(next_accessible_sibling(tree, index_), found);
    case NavigateDirection_PreviousSibling:
      return hand_out(previous_accessible_sibling(tree, index_), found);
    case NavigateDirection_FirstChild:
      return hand_out(first_accessible_child(tree, index_), found);
    case NavigateDirection_LastChild:
      return hand_out(last_accessible_child(tree, index_), found);
  }
  return S_OK;
}

// The root's id comes from its host window; the others append their
// index, which stays theirs for the window's life.
HRESULT UiaElement::GetRuntimeId(SAFEARRAY** id) {
  if (id == nullptr) {
    return E_POINTER;
  }
  *id = nullptr;
  // A null id for the root lets UI Automation use the host window's id.
  if (index_ == 0) {
    return S_OK;
  }
  SAFEARRAY* array = ::SafeArrayCreateVector(VT_I4, 0, 2);
  if (array == nullptr) {
    return E_OUTOFMEMORY;
  }
  // A node at index 4 gets the id {3, 4}, with the leading value marking it to be appended to the
  // window's id.
  LONG parts[2] = {kUiaAppendRuntimeId, static_cast<LONG>(index_)};
  for (LONG i = 0; i < 2; ++i) {
    ::SafeArrayPutElement(array, &i, &parts[i]);
  }
  *id = array;
  return S_OK;
}

HRESULT UiaElement::get_BoundingRectangle(UiaRect* rect) {
  if (rect == nullptr) {
    return E_POINTER;
  }
  *rect = UiaRect{};
  const std::optional<AccessibleSnapshot> snapshot = read();
  if (!snapshot) {
    return kUiaElementNotAvailable;
  }
  *rect = uia_screen_rect(set_->window(), snapshot->tree.nodes[index_].rect, snapshot->dpi);
  return S_OK;
}

HRESULT UiaElement::GetEmbeddedFragmentRoots(SAFEARRAY** roots) {
  if (roots == nullptr) {
    return E_POINTER;
  }
  *roots = nullptr;
  return S_OK;
}

// The focus ring belongs to the keyboard: a reader moving its own cursor
// does not draw a ring the user never asked for.
HRESULT UiaElement::SetFocus() {
  // The call only confirms that the element exists; it never moves focus.
  return read() ? S_OK : kUiaElementNotAvailable;
}

HRESULT UiaElement::get_FragmentRoot(IRawElementProviderFragmentRoot** root) {
  if (root == nullptr) {
    return E_POINTER;
  }
  *root = nullptr;
  // The root is fetched from the set rather than this element, because any node can be asked for
  // it.
  ComPtr<UiaElement> element = set_->element(0);
  if (!element) {
    return kUiaElementNotAvailable;
  }
  return hand_out_reference<IRawElementProviderFragmentRoot>(element.get(), root);
}

HRESULT UiaElement::ElementProviderFromPoint(double x,
                                             double y,
                                             IRawElementProviderFragment** found) {
  if (found == nullptr) {
    return E_POINTER;
  }
  *found = nullptr;
  const std::optional<AccessibleSnapshot> snapshot = read();
  if (!snapshot) {
    return kUiaElementNotAvailable;
  }
  // The fractions are truncated. The point is then made client-relative, and accessible_element_at
  // compares it at the snapshot's DPI.
  POINT point{static_cast<LONG>(x), static_cast<LONG>(y)};
  ::ScreenToClient(set_->window(), &point);
  return hand_out(accessible_element_at(snapshot->tree, point.x, point.y, snapshot->dpi), found);
}

// Nothing while no button has the ring: the focus is then the window's.
HRESULT UiaElement::GetFocus(IRawElementProviderFragment** found) {
  if (found == nullptr) {
    return E_POINTER;
  }
  *found = nullptr;
  const std::optional<AccessibleSnapshot> snapshot = read();
  if (!snapshot) {
    return kUiaElementNotAvailable;
  }
  return hand_out(accessible_focus(snapshot->tree), found);
}

// The same rule as a click, checked here so a disabled button refuses at
// once, and again on the window thread before anything happens.
HRESULT UiaElement::Invoke() {
  const std::optional<AccessibleSnapshot> snapshot = read();
  if (!snapshot) {
    return kUiaElementNotAvailable;
  }
  const AccessibleNode& node = snapshot->tree.nodes[index_];
  // A node with no button, or a disabled one, refuses without posting anything.
  if (!node.button || !node.enabled) {
    return kUiaElementNotEnabled;
  }
  // Posting keeps UI Automation's thread from waiting on the window thread; the button's
  // identifier travels in wParam.
  if (!::PostMessageW(set_->window(), kUiaInvokeMessage, static_cast<WPARAM>(*node.button), 0)) {
    return HRESULT_FROM_WIN32(::GetLastError());
  }
  return S_OK;
}

// The bar reports; nothing sets it.
HRESULT UiaElement::SetValue(double /*value*/) {
  return kUiaElementNotEnabled;
}

HRESULT UiaElement::get_Value(double* value) {
  if (value == nullptr) {
    return E_POINTER;
  }
  const std::optional<AccessibleSnapshot> snapshot = read();
  if (!snapshot) {
    return kUiaElementNotAvailable;
  }
  *value = snapshot->tree.nodes[index_].range_value.value_or(0);
  return S_OK;
}

HRESULT UiaElement::get_IsReadOnly(BOOL* read_only) {
  if (read_only == nullptr) {
    return E_POINTER;
  }
  *read_only = TRUE;
  return S_OK;
}

HRESULT UiaElement::get_Maximum(double* maximum) {
  if (maximum == nullptr) {
    return E_POINTER;
  }
  *maximum = 100;
  return S_OK;
}

HRESULT UiaElement::get_Minimum(double* minimum) {
  if (minimum == nullptr) {
    return E_POINTER;
  }
  *minimum = 0;
  return S_OK;
}

HRESULT UiaElement::get_LargeChange(double* change) {
  if (change == nullptr) {
    return E_POINTER;
  }
  *change = 0;
  return S_OK;
}

HRESULT UiaElement::get_SmallChange(double* change) {
  if (change == nullptr) {
    return E_POINTER;
  }
  *change = 0;
  return S_OK;
}

std::optional<AccessibleSnapshot> UiaElement::read() const {
  std::optional<AccessibleSnapshot> snapshot = set_->snapshot();
  // The index can fall outside the tree when a newer snapshot has fewer nodes than the one that
  // created the element.
  if (!snapshot || index_ >= snapshot->tree.nodes.size()) {
    return std::nullopt;
  }
  return snapshot;
}

HRESULT UiaElement::hand_out(std::optional<size_t> index,
                             IRawElementProviderFragment** found) const {
  // A missing neighbour or element leaves found null with S_OK, which means "none" to UI
  // Automation.
  if (!index) {
    return S_OK;
  }
  ComPtr<UiaElement> element = set_->element(*index);
  if (!element) {
    return S_OK;
  }
  return hand_out_reference<IRawElementProviderFragment>(element.get(), found);
}

}  // namespace velmo
