// The window's UI Automation elements called the way UI Automation calls
// them, in-process over a real (hidden) window: what each element tells,
// how the tree is walked, what Invoke may do, and which events a change
// raises.
#include <gtest/gtest.h>

#include <windows.h>

#include <oleauto.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "layout/accessible_tree.h"
#include "layout/dpi_scale.h"
#include "layout/main_layout.h"
#include "platform/scoped_seam.h"
#include "platform/win/handles.h"
#include "platform/win/wide.h"
#include "window/uia_element.h"
#include "window/uia_events.h"
#include "window/window_accessibility.h"

namespace velmo {
namespace {

// The result of registering is ignored: in a later test the class already exists and the window is
// still created from it.
constexpr wchar_t kUiaTestClass[] = L"VelmoUiaElementTest";
// The rectangle test maps client points through ClientToScreen, so its expected screen positions
// follow wherever this window is placed.
constexpr int kUiaTestLeft = 40;
constexpr int kUiaTestTop = 30;

// Indices into the main tree (reading order).
constexpr size_t kUiaCloseIndex = 1;
constexpr size_t kUiaTitleIndex = 4;
constexpr size_t kUiaLocationIndex = 6;
constexpr size_t kUiaChooseIndex = 7;
constexpr size_t kUiaListIndex = 8;
// The list's rows fill the indices from here up to kUiaProgressIndex - 1; the navigation test
// expects the last row there.
constexpr size_t kUiaFirstRowIndex = 9;
constexpr size_t kUiaProgressIndex = 15;
constexpr size_t kUiaStatusIndex = 16;
constexpr size_t kUiaSecondaryIndex = 17;
constexpr size_t kUiaPrimaryIndex = 18;

// The provider pointer is kept without a reference and is only cast and compared while the tree is
// alive.
struct RaisedEvent {
  IRawElementProviderSimple* provider;
  EVENTID event;
};

// What the seam saw; only the test thread raises.
std::vector<RaisedEvent>& raised_events() {
  // Shared by every test; SetUp clears it, and a test clears it again before the change it wants
  // to watch.
  static std::vector<RaisedEvent> events;
  return events;
}

// Stands in for the real raiser through the recorder_ seam and reports success, so the code under
// test goes on as normal.
HRESULT record_event(IRawElementProviderSimple* provider, EVENTID event) {
  raised_events().push_back({provider, event});
  return S_OK;
}

// Every row is named "组件" plus its index and is installed, which gives row 2 the name "组件2：已安装";
// the progress of 64 and the status line are checked by later tests.
MainView uia_test_view() {
  MainView view;
  view.header_text = "准备安装";
  view.version_chip = "目标版本  v2.3.4";
  view.title = "环境检测完成";
  view.description = "说明";
  view.location_text = "D:\\VelmoQen工作台";
  for (size_t i = 0; i < view.rows.size(); ++i) {
    view.rows[i] = ComponentRow{IconState::kOk, "组件" + std::to_string(i), "已安装", Rgb{}};
  }
  view.status_line = "检测完成 · 发现 2 项需要安装";
  view.secondary_label = "重新检测";
  view.primary_label = "开始安装";
  view.footnote = "脚注";
  view.progress = 64;
  return view;
}

// The primary button does not act; the others do.
constexpr ButtonsActing kUiaPrimaryInert = {true, true, true, false};

class UiaElementTest : public testing::Test {
 protected:
  void SetUp() override {
    // The brace initialiser sets cbSize, the first member; the other fields start at zero.
    WNDCLASSEXW window_class{sizeof(window_class)};
    window_class.lpfnWndProc = ::DefWindowProcW;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.lpszClassName = kUiaTestClass;
    ::RegisterClassExW(&window_class);
    // A popup that is never shown, so no frame, and nothing appears on screen.
    window_.reset(::CreateWindowExW(0, kUiaTestClass, L"uia test", WS_POPUP, kUiaTestLeft,
                                    kUiaTestTop, kMainWidth, kMainHeight, nullptr, nullptr,
                                    window_class.hInstance, nullptr));
    ASSERT_TRUE(window_);
    raised_events().clear();
    // The callback reads current_ each time it is asked, so show_tree only has to replace current_
    // and call refresh.
    accessibility_.emplace(window_.get(), [this] { return current_; });
    // Set after the callback is stored but before the UI Automation request, which is the first
    // moment the callback is asked.
    current_ = {main_accessible_tree("窗口", uia_test_view(), kUiaPrimaryInert), 96};
    // Only this request builds the elements; until it comes, elements() stays null.
    accessibility_->answer_get_object(0, kUiaRootObjectId);
    ASSERT_TRUE(accessibility_->elements());
  }

  // The elements are disconnected while the window still exists, and any invoke messages still
  // queued for it are removed.
  void TearDown() override {
    accessibility_.reset();
    drain_invokes();
  }

  // The window shows `view` now.
  void show(const MainView& view, const ButtonsActing& acting = kUiaPrimaryInert, int dpi = 96) {
    show_tree(main_accessible_tree("窗口", view, acting), dpi);
  }
  // refresh compares the new snapshot with the previous one, and any events come from that
  // comparison.
  void show_tree(AccessibleTree tree, int dpi = 96) {
    current_ = {std::move(tree), dpi};
    accessibility_->refresh();
  }

  // Null for an index past the current tree's end, as the startup test shows.
  ComPtr<UiaElement> element(size_t index) const {
    return accessibility_->elements()->element(index);
  }

  // The buttons the posted invoke messages name, in order.
  std::vector<WPARAM> drain_invokes() {
    std::vector<WPARAM> buttons;
    MSG message{};
    while (
        ::PeekMessageW(&message, window_.get(), kUiaInvokeMessage, kUiaInvokeMessage, PM_REMOVE)) {
      buttons.push_back(message.wParam);
    }
    return buttons;
  }

  UniqueWindow window_;
  AccessibleSnapshot current_;
  std::optional<WindowAccessibility> accessibility_;
  // The seam is in place from construction, so every event raised during the test is recorded
  // instead of sent to UI Automation.
  ScopedSeam<UiaEventRaiser, set_uia_event_raiser_for_testing> recorder_{&record_event};
};

// VariantInit leaves VT_EMPTY when a provider writes nothing, so the type checks in the helpers
// then give their fallback values.
VARIANT property_of(UiaElement* element, PROPERTYID property) {
  VARIANT value;
  ::VariantInit(&value);
  EXPECT_EQ(element->GetPropertyValue(property, &value), S_OK) << property;
  return value;
}

std::string name_of(UiaElement* element) {
  VARIANT value = property_of(element, UIA_NamePropertyId);
  // A value that is not a string gives a marker text that shows up in the failure message;
  // VariantClear frees the BSTR.
  std::string name = value.vt == VT_BSTR ? from_wide(value.bstrVal) : "(not a string)";
  ::VariantClear(&value);
  return name;
}

int int_property(UiaElement* element, PROPERTYID property) {
  const VARIANT value = property_of(element, property);
  return value.vt == VT_I4 ? value.lVal : -1;
}

// 1 or 0 for a VT_BOOL, -1 for anything else.
int bool_property(UiaElement* element, PROPERTYID property) {
  const VARIANT value = property_of(element, property);
  if (value.vt != VT_BOOL) {
    return -1;
  }
  // VARIANT_TRUE is -1, so anything other than VARIANT_FALSE counts as true.
  return value.boolVal != VARIANT_FALSE ? 1 : 0;
}

// The index an element appends to its runtime id, or -1.
int runtime_index(IRawElementProviderFragment* fragment) {
  SAFEARRAY* id = nullptr;
  if (fragment->GetRuntimeId(&id) != S_OK || id == nullptr) {
    return -1;
  }
  LONG at = 1;
  // If either read fails, index stays -1 or kind stays 0, and the result is -1.
  LONG index = -1;
  ::SafeArrayGetElement(id, &at, &index);
  LONG first = 0;
  LONG kind = 0;
  ::SafeArrayGetElement(id, &first, &kind);
  ::SafeArrayDestroy(id);
  return kind == kUiaAppendRuntimeId ? index : -1;
}

struct PropertyCase {
  size_t index;
  CONTROLTYPEID control_type;
  const char* name;
  int enabled;
  int focusable;
  int live;
};

// The primary button is neither enabled nor focusable because kUiaPrimaryInert marks it as not
// acting; only the title and the status line are polite live regions.
TEST_F(UiaElementTest, EachElementTellsItsNameTypeStateAndLiveness) {
  const PropertyCase cases[] = {
      {0, kUiaWindowControlType, "窗口", 1, 0, kUiaLiveOff},
      {kUiaCloseIndex, kUiaButtonControlType, "关闭", 1, 1, kUiaLiveOff},
      {kUiaTitleIndex, kUiaTextControlType, "环境检测完成", 1, 0, kUiaLivePolite},
      {kUiaLocationIndex, kUiaTextControlType, "D:\\VelmoQen工作台", 1, 0, kUiaLiveOff},
      {kUiaChooseIndex, kUiaButtonControlType, "选择目录", 1, 1, kUiaLiveOff},
      {kUiaListIndex, kUiaListControlType, "组件检测", 1, 0, kUiaLiveOff},
      {kUiaFirstRowIndex + 2, kUiaListItemControlType, "组件2：已安装", 1, 0, kUiaLiveOff},
      {kUiaProgressIndex, kUiaProgressBarControlType, "安装进度", 1, 0, kUiaLiveOff},
      {kUiaStatusIndex, kUiaTextControlType, "检测完成 · 发现 2 项需要安装", 1, 0, kUiaLivePolite},
      {kUiaSecondaryIndex, kUiaButtonControlType, "重新检测", 1, 1, kUiaLiveOff},
      {kUiaPrimaryIndex, kUiaButtonControlType, "开始安装", 0, 0, kUiaLiveOff},
  };
  for (const PropertyCase& c : cases) {
    const ComPtr<UiaElement> e = element(c.index);
    ASSERT_TRUE(e) << c.index;
    EXPECT_EQ(int_property(e.get(), UIA_ControlTypePropertyId), c.control_type) << c.index;
    EXPECT_EQ(name_of(e.get()), c.name) << c.index;
    EXPECT_EQ(bool_property(e.get(), UIA_IsEnabledPropertyId), c.enabled) << c.index;
    EXPECT_EQ(bool_property(e.get(), UIA_IsKeyboardFocusablePropertyId), c.focusable) << c.index;
    // No element has focus until a view sets a focus ring.
    EXPECT_EQ(bool_property(e.get(), UIA_HasKeyboardFocusPropertyId), 0) << c.index;
    EXPECT_EQ(int_property(e.get(), UIA_LiveSettingPropertyId), c.live) << c.index;
  }
}

TEST_F(UiaElementTest, AnswersAsAServerSideRootHostedInTheWindow) {
  const ComPtr<UiaElement> root = element(0);
  ProviderOptions options{};
  ASSERT_EQ(root->get_ProviderOptions(&options), S_OK);
  EXPECT_EQ(options, ProviderOptions_ServerSideProvider);

  ComPtr<IRawElementProviderSimple> host;
  // Only the root is hosted in the window; any other element answers S_OK with a null host.
  ASSERT_EQ(root->get_HostRawElementProvider(host.put()), S_OK);
  EXPECT_TRUE(host);
  ComPtr<IRawElementProviderSimple> no_host;
  ASSERT_EQ(element(kUiaCloseIndex)->get_HostRawElementProvider(no_host.put()), S_OK);
  EXPECT_FALSE(no_host);

  ComPtr<IRawElementProviderFragmentRoot> as_root;
  EXPECT_EQ(root->QueryInterface(__uuidof(IRawElementProviderFragmentRoot), as_root.put_void()),
            S_OK);
  ComPtr<IRawElementProviderFragmentRoot> not_root;
  EXPECT_EQ(element(kUiaCloseIndex)
                ->QueryInterface(__uuidof(IRawElementProviderFragmentRoot), not_root.put_void()),
            E_NOINTERFACE);
  ComPtr<IRawElementProviderFragmentRoot> fragment_root;
  ASSERT_EQ(element(kUiaFirstRowIndex)->get_FragmentRoot(fragment_root.put()), S_OK);
  // Compared as the fragment-root interface, so this checks the same object seen through the same
  // interface.
  EXPECT_EQ(fragment_root.get(), static_cast<IRawElementProviderFragmentRoot*>(root.get()));
}

// First child and next sibling from the root visit every element in the
// tree's order, and every element's parent is the one it was found under.
TEST_F(UiaElementTest, NavigationWalksTheWholeTreeInReadingOrder) {
  const std::optional<AccessibleSnapshot> snapshot = accessibility_->elements()->snapshot();
  ASSERT_TRUE(snapshot);
  std::vector<int> visited;
  std::vector<int> parents;
  // Depth-first with an explicit stack of (element, parent index).
  std::vector<std::pair<ComPtr<IRawElementProviderFragment>, int>> pending;
  const ComPtr<UiaElement> root = element(0);
  IRawElementProviderFragment* const root_fragment = root.get();
  ComPtr<IRawElementProviderFragment> first;
  ASSERT_EQ(element(0)->Navigate(NavigateDirection_FirstChild, first.put()), S_OK);
  pending.emplace_back(std::move(first), 0);
  while (!pending.empty()) {
    auto [node, parent] = std::move(pending.back());
    pending.pop_back();
    if (!node) {
      continue;
    }
    const int index = runtime_index(node.get());
    visited.push_back(index);
    ComPtr<IRawElementProviderFragment> up;
    ASSERT_EQ(node->Navigate(NavigateDirection_Parent, up.put()), S_OK);
    // The root is recognised by its pointer and counted as 0, the parent index its children were
    // pushed with.
    parents.push_back(up.get() == root_fragment ? 0 : runtime_index(up.get()));
    EXPECT_EQ(parents.back(), parent) << index;
    ComPtr<IRawElementProviderFragment> next;
    ASSERT_EQ(node->Navigate(NavigateDirection_NextSibling, next.put()), S_OK);
    pending.emplace_back(std::move(next), parent);
    ComPtr<IRawElementProviderFragment> child;
    ASSERT_EQ(node->Navigate(NavigateDirection_FirstChild, child.put()), S_OK);
    pending.emplace_back(std::move(child), index);
  }
  std::vector<int> expected;
  // The walk starts at the root's first child, so the root's own index 0 is never visited.
  for (size_t i = 1; i < snapshot->tree.nodes.size(); ++i) {
    expected.push_back(static_cast<int>(i));
  }
  EXPECT_EQ(visited, expected);

  ComPtr<IRawElementProviderFragment> above_root;
  ASSERT_EQ(element(0)->Navigate(NavigateDirection_Parent, above_root.put()), S_OK);
  // Having no parent is a successful answer with a null element, not an error.
  EXPECT_FALSE(above_root);
  ComPtr<IRawElementProviderFragment> last_row;
  ASSERT_EQ(element(kUiaListIndex)->Navigate(NavigateDirection_LastChild, last_row.put()), S_OK);
  EXPECT_EQ(runtime_index(last_row.get()), static_cast<int>(kUiaProgressIndex - 1));
  ComPtr<IRawElementProviderFragment> before_list;
  ASSERT_EQ(element(kUiaListIndex)->Navigate(NavigateDirection_PreviousSibling, before_list.put()),
            S_OK);
  EXPECT_EQ(runtime_index(before_list.get()), static_cast<int>(kUiaChooseIndex));
}

TEST_F(UiaElementTest, ButtonsInvokeAndTheBarHasAReadOnlyRange) {
  ComPtr<IUnknown> invoke;
  ASSERT_EQ(element(kUiaSecondaryIndex)->GetPatternProvider(UIA_InvokePatternId, invoke.put()),
            S_OK);
  EXPECT_TRUE(invoke);
  ComPtr<IUnknown> text_invoke;
  ASSERT_EQ(element(kUiaTitleIndex)->GetPatternProvider(UIA_InvokePatternId, text_invoke.put()),
            S_OK);
  EXPECT_FALSE(text_invoke);

  ComPtr<IUnknown> range;
  ASSERT_EQ(element(kUiaProgressIndex)->GetPatternProvider(UIA_RangeValuePatternId, range.put()),
            S_OK);
  ASSERT_TRUE(range);
  ComPtr<IRangeValueProvider> bar;
  ASSERT_EQ(range->QueryInterface(__uuidof(IRangeValueProvider), bar.put_void()), S_OK);
  double value = -1;
  double minimum = -1;
  double maximum = -1;
  BOOL read_only = FALSE;
  EXPECT_EQ(bar->get_Value(&value), S_OK);
  EXPECT_EQ(bar->get_Minimum(&minimum), S_OK);
  EXPECT_EQ(bar->get_Maximum(&maximum), S_OK);
  EXPECT_EQ(bar->get_IsReadOnly(&read_only), S_OK);
  EXPECT_EQ(value, 64);
  EXPECT_EQ(minimum, 0);
  EXPECT_EQ(maximum, 100);
  EXPECT_TRUE(read_only);
  // The bar is read-only, so setting a value is refused as not enabled.
  EXPECT_EQ(bar->SetValue(10), kUiaElementNotEnabled);

  // While the bar sweeps no amount is known: no range at all.
  MainView installing = uia_test_view();
  // An installing view shows a bar with no known amount, so no range pattern is offered.
  installing.installing = true;
  show(installing);
  ComPtr<IUnknown> sweeping;
  ASSERT_EQ(element(kUiaProgressIndex)->GetPatternProvider(UIA_RangeValuePatternId, sweeping.put()),
            S_OK);
  EXPECT_FALSE(sweeping);
}

struct InvokeCase {
  size_t index;
  HRESULT result;
  std::vector<WPARAM> posted;
};

// An enabled button posts its press to the window; a disabled one, or an
// element that is no button, refuses and posts nothing.
TEST_F(UiaElementTest, InvokePostsOnlyForButtonsThatAct) {
  // Invoke answers are checked together with the posts; the drain after each case keeps one press
  // from counting toward the next.
  const InvokeCase cases[] = {
      {kUiaSecondaryIndex, S_OK, {static_cast<WPARAM>(Button::kSecondary)}},
      {kUiaCloseIndex, S_OK, {static_cast<WPARAM>(Button::kClose)}},
      {kUiaPrimaryIndex, kUiaElementNotEnabled, {}},
  };
  for (const InvokeCase& c : cases) {
    EXPECT_EQ(element(c.index)->Invoke(), c.result) << c.index;
    EXPECT_EQ(drain_invokes(), c.posted) << c.index;
  }
  ComPtr<IInvokeProvider> text_invoke;
  EXPECT_EQ(
      element(kUiaTitleIndex)->QueryInterface(__uuidof(IInvokeProvider), text_invoke.put_void()),
      E_NOINTERFACE);

  // Once the screen goes busy, no button acts.
  show(uia_test_view(), ButtonsActing{});
  // ButtonsActing{} leaves every flag false, so even the secondary button refuses.
  EXPECT_EQ(element(kUiaSecondaryIndex)->Invoke(), kUiaElementNotEnabled);
  EXPECT_TRUE(drain_invokes().empty());
}

TEST_F(UiaElementTest, RectanglesAreTheDrawnOnesScaledAndOnTheScreen) {
  // A second DPI proves that the rectangle is scaled and not just copied from the design layout.
  const int dpis[] = {96, 144};
  for (const int dpi : dpis) {
    show(uia_test_view(), kUiaPrimaryInert, dpi);
    UiaRect rect{};
    ASSERT_EQ(element(kUiaPrimaryIndex)->get_BoundingRectangle(&rect), S_OK);
    const Rect scaled = scale_rect(kPrimaryButtonRect, dpi);
    // The expected position comes from the same scale_rect as the layout, then moved into screen
    // coordinates by the window's client origin.
    POINT origin{scaled.left, scaled.top};
    ::ClientToScreen(window_.get(), &origin);
    EXPECT_EQ(rect.left, origin.x) << dpi;
    EXPECT_EQ(rect.top, origin.y) << dpi;
    EXPECT_EQ(rect.width, scaled.width()) << dpi;
    EXPECT_EQ(rect.height, scaled.height()) << dpi;

    ComPtr<IRawElementProviderFragment> hit;
    // Two pixels inside the button's top-left corner, so the hit test lands on the button and not
    // on its edge.
    ASSERT_EQ(element(0)->ElementProviderFromPoint(rect.left + 2, rect.top + 2, hit.put()), S_OK);
    EXPECT_EQ(runtime_index(hit.get()), static_cast<int>(kUiaPrimaryIndex)) << dpi;
  }
}

TEST_F(UiaElementTest, LiveTextsRaiseLiveRegionEventsOnlyForNews) {
  // A change of digits alone raises nothing; only new words raise an event, and only on the status
  // element, since the title stays the same.
  const struct {
    const char* name;
    const char* status;
    std::vector<size_t> raised_on;
  } cases[] = {
      {"unchanged", "检测完成 · 发现 2 项需要安装", {}},
      {"numbers only", "检测完成 · 发现 3 项需要安装", {}},
      {"new words", "正在下载 组件 · 5%", {kUiaStatusIndex}},
  };
  for (const auto& c : cases) {
    raised_events().clear();
    MainView view = uia_test_view();
    view.status_line = c.status;
    show(view);
    std::vector<size_t> raised_on;
    // Every recorded event must be a live-region change; the provider is cast back to its element
    // to read the index.
    for (const RaisedEvent& raised : raised_events()) {
      EXPECT_EQ(raised.event, kUiaLiveRegionChangedEvent) << c.name;
      raised_on.push_back(static_cast<UiaElement*>(raised.provider)->index());
    }
    EXPECT_EQ(raised_on, c.raised_on) << c.name;
  }
}

TEST_F(UiaElementTest, FocusRingMovesRaiseFocusChangedOnTheButton) {
  MainView view = uia_test_view();
  view.focus_ring = Button::kSecondary;
  raised_events().clear();
  // Setting the focus ring raises exactly one focus change, on the secondary button, and the
  // root's GetFocus then returns that button.
  show(view);
  ASSERT_EQ(raised_events().size(), 1u);
  EXPECT_EQ(raised_events()[0].event, kUiaFocusChangedEvent);
  EXPECT_EQ(static_cast<UiaElement*>(raised_events()[0].provider)->index(), kUiaSecondaryIndex);
  EXPECT_EQ(bool_property(element(kUiaSecondaryIndex).get(), UIA_HasKeyboardFocusPropertyId), 1);
  ComPtr<IRawElementProviderFragment> focus;
  ASSERT_EQ(element(0)->GetFocus(focus.put()), S_OK);
  EXPECT_EQ(runtime_index(focus.get()), static_cast<int>(kUiaSecondaryIndex));

  raised_events().clear();
  // Showing the same view again raises nothing: events follow changes only.
  show(view);
  EXPECT_TRUE(raised_events().empty());
}

// After the window is gone every element a client may still hold answers
// that it is no longer there, and nothing is posted.
TEST_F(UiaElementTest, DisconnectedElementsAreNoLongerAvailable) {
  // Held like a client would hold it; the object itself stays alive but answers that it is no
  // longer available.
  const ComPtr<UiaElement> button = element(kUiaSecondaryIndex);
  accessibility_->disconnect();
  VARIANT value;
  ::VariantInit(&value);
  EXPECT_EQ(button->GetPropertyValue(UIA_NamePropertyId, &value), kUiaElementNotAvailable);
  EXPECT_EQ(button->Invoke(), kUiaElementNotAvailable);
  EXPECT_TRUE(drain_invokes().empty());
  // Even a new UI Automation request after disconnecting makes no element.
  accessibility_->answer_get_object(0, kUiaRootObjectId);
  EXPECT_FALSE(accessibility_->elements()->element(0));
}

// The startup window's bar never knows how far the launch is: a progress
// bar without a range, beside its live status.
TEST_F(UiaElementTest, StartupBarIsIndeterminateBesideALiveStatus) {
  // In the startup tree, index 2 is the live status and index 3 is the bar.
  show_tree(startup_accessible_tree("启动", StartupView{}));
  const ComPtr<UiaElement> bar = element(3);
  ASSERT_TRUE(bar);
  EXPECT_EQ(int_property(bar.get(), UIA_ControlTypePropertyId), kUiaProgressBarControlType);
  ComPtr<IUnknown> range;
  ASSERT_EQ(bar->GetPatternProvider(UIA_RangeValuePatternId, range.put()), S_OK);
  EXPECT_FALSE(range);
  EXPECT_EQ(int_property(element(2).get(), UIA_LiveSettingPropertyId), kUiaLivePolite);
  // The accessible name must equal the text the startup window shows for the same view.
  EXPECT_EQ(name_of(element(2).get()), startup_status_text(StartupView{}));
  // The main tree's later elements are not part of this one.
  EXPECT_FALSE(element(4));
}

// Only UI Automation's own request makes elements; MSAA's and the others
// get the default handling.
TEST_F(UiaElementTest, OtherObjectRequestsMakeNoElements) {
  int asked = 0;
  // A second accessibility object on the same window; the counter records each time a snapshot is
  // asked for.
  WindowAccessibility other(window_.get(), [&asked] {
    ++asked;
    return AccessibleSnapshot{main_accessible_tree("窗口", uia_test_view(), kUiaPrimaryInert), 96};
  });
  // The request for the client object is the one MSAA makes; neither it nor the refresh that
  // follows builds elements or asks for a snapshot.
  other.answer_get_object(0, OBJID_CLIENT);
  other.refresh();
  EXPECT_FALSE(other.elements());
  // Until a client asks, the window's picture is not even worded.
  EXPECT_EQ(asked, 0);
  // The UI Automation request builds the elements and asks for the snapshot exactly once.
  other.answer_get_object(0, kUiaRootObjectId);
  EXPECT_TRUE(other.elements());
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace velmo
