// What a UI Automation client in another process sees of a window: the
// window is found by its title, then its element tree is walked through
// UiaNodeFromHandle and UiaNavigate (the raw view: every element), the way
// a screen reader would.
//
//   velmo_uia_probe.exe [--wait SECONDS] [--hold SECONDS] TITLE
//
// Prints one line per element, depth first:
//   DEPTH<TAB>CONTROL_TYPE<TAB>ENABLED<TAB>NAME
// with ENABLED as 1, 0 or - (not told). Exit 0 when the walk finished, 1 when
// a step failed (the line "failed=STEP hr=0x..." says which), 2 on a usage
// error. --wait gives the window that long to appear; --hold keeps the
// window's root element that long after the walk (see below).
//
// Patterns are not tried: Wine 8 has no UiaGetPatternProvider (a call ends
// the process), so Invoke is tested in-process. uiautomationcore.dll is
// loaded from System32 by name, as the toolchain has no import library for
// it.
//
// Wine 8 serves another process's clients from a provider thread in the
// window's process, which it ends when the last client lets go of its last
// element, and starts again for the next client. Now and then that restart
// deadlocks inside COM (the "dcom registered server interfaces" lock), and
// the window's thread hangs in WM_GETOBJECT for good. A test that walks a
// window several times keeps one probe holding the root meanwhile, so the
// provider thread never ends between two walks.
#include <windows.h>

#include <ole2.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "windows_args.h"

namespace {

constexpr int kProbeFailed = 1;
constexpr int kProbeUsage = 2;
constexpr int kProbeMaxDepth = 8;

using velmo::test::write_utf8;

DECLARE_HANDLE(HUIANODE);

// The client API's documented shapes, which the toolchain's headers lack.
struct ProbeCondition {
  int condition_type;  // ConditionType_True
};
struct ProbeCacheRequest {
  ProbeCondition* view_condition;
  int scope;  // TreeScope_Element
  PROPERTYID* properties;
  int property_count;
  PATTERNID* patterns;
  int pattern_count;
  int element_mode;  // AutomationElementMode_Full
};

using NodeFromHandle = HRESULT(WINAPI*)(HWND, HUIANODE*);
using GetPropertyValue = HRESULT(WINAPI*)(HUIANODE, PROPERTYID, VARIANT*);
using Navigate = HRESULT(
    WINAPI*)(HUIANODE, NavigateDirection, ProbeCondition*, ProbeCacheRequest*, SAFEARRAY**, BSTR*);
using NodeFromVariant = HRESULT(WINAPI*)(VARIANT*, HUIANODE*);
using NodeRelease = BOOL(WINAPI*)(HUIANODE);
struct UiaClient {
  NodeFromHandle node_from_handle;
  GetPropertyValue get_property_value;
  Navigate navigate;
  NodeFromVariant node_from_variant;
  NodeRelease node_release;
};

template <typename T>
bool resolve(HMODULE module, const char* name, T& function) {
  function = reinterpret_cast<T>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
  return function != nullptr;
}

bool load_client(UiaClient& client) {
  const HMODULE module =
      ::LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module != nullptr && resolve(module, "UiaNodeFromHandle", client.node_from_handle) &&
         resolve(module, "UiaGetPropertyValue", client.get_property_value) &&
         resolve(module, "UiaNavigate", client.navigate) &&
         resolve(module, "UiaHUiaNodeFromVariant", client.node_from_variant) &&
         resolve(module, "UiaNodeRelease", client.node_release);
}

std::wstring hex(HRESULT hr) {
  wchar_t code[16];
  std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(hr));
  return code;
}

int failed(const wchar_t* step, HRESULT hr) {
  write_utf8(STD_OUTPUT_HANDLE, std::wstring(L"failed=") + step + L" hr=" + hex(hr) + L"\n");
  return kProbeFailed;
}

std::wstring property_text(const UiaClient& client, HUIANODE node, PROPERTYID property) {
  VARIANT value;
  ::VariantInit(&value);
  if (FAILED(client.get_property_value(node, property, &value))) {
    return L"?";
  }
  std::wstring text = L"-";
  if (value.vt == VT_BSTR && value.bstrVal != nullptr) {
    text = value.bstrVal;
  } else if (value.vt == VT_I4) {
    text = std::to_wstring(value.lVal);
  } else if (value.vt == VT_BOOL) {
    text = value.boolVal != VARIANT_FALSE ? L"1" : L"0";
  }
  ::VariantClear(&value);
  return text;
}

// The node one step away, or nullptr at the end of the tree.
HUIANODE step(const UiaClient& client, HUIANODE from, NavigateDirection direction, HRESULT& hr) {
  ProbeCondition all{0};
  ProbeCacheRequest request{&all, 1, nullptr, 0, nullptr, 0, 1};
  SAFEARRAY* data = nullptr;
  BSTR structure = nullptr;
  hr = client.navigate(from, direction, &all, &request, &data, &structure);
  ::SysFreeString(structure);
  if (FAILED(hr) || data == nullptr) {
    return nullptr;
  }
  HUIANODE found = nullptr;
  LONG index[2] = {0, 0};
  VARIANT element;
  ::VariantInit(&element);
  if (SUCCEEDED(::SafeArrayGetElement(data, index, &element))) {
    hr = client.node_from_variant(&element, &found);
  }
  ::SafeArrayDestroy(data);
  return found;
}

HRESULT walk(const UiaClient& client, HUIANODE node, int depth) {
  const std::wstring name = property_text(client, node, UIA_NamePropertyId);
  write_utf8(STD_OUTPUT_HANDLE, std::to_wstring(depth) + L"\t" +
                                    property_text(client, node, UIA_ControlTypePropertyId) + L"\t" +
                                    property_text(client, node, UIA_IsEnabledPropertyId) + L"\t" +
                                    name + L"\n");
  if (depth >= kProbeMaxDepth) {
    return S_OK;
  }
  HRESULT hr = S_OK;
  HUIANODE child = step(client, node, NavigateDirection_FirstChild, hr);
  while (child != nullptr) {
    hr = walk(client, child, depth + 1);
    HUIANODE next = FAILED(hr) ? nullptr : step(client, child, NavigateDirection_NextSibling, hr);
    client.node_release(child);
    child = next;
  }
  return hr;
}

HWND find_window(const std::wstring& title, int wait_seconds) {
  for (int tries = 0; tries <= wait_seconds * 10; ++tries) {
    if (HWND window = ::FindWindowW(nullptr, title.c_str())) {
      return window;
    }
    ::Sleep(100);
  }
  return nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int wait_seconds = 0;
  int hold_seconds = 0;
  int at = 1;
  if (at + 2 < argc && std::wcscmp(argv[at], L"--wait") == 0) {
    wait_seconds = std::wcstol(argv[at + 1], nullptr, 10);
    at += 2;
  }
  if (at + 2 < argc && std::wcscmp(argv[at], L"--hold") == 0) {
    hold_seconds = std::wcstol(argv[at + 1], nullptr, 10);
    at += 2;
  }
  if (at != argc - 1) {
    write_utf8(STD_ERROR_HANDLE,
               L"usage: velmo_uia_probe.exe [--wait SECONDS] [--hold SECONDS] TITLE\n");
    return kProbeUsage;
  }
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  UiaClient client{};
  if (!load_client(client)) {
    return failed(L"load", HRESULT_FROM_WIN32(::GetLastError()));
  }
  const HWND window = find_window(argv[at], wait_seconds);
  if (window == nullptr) {
    return failed(L"find_window", HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  }
  HUIANODE root = nullptr;
  if (const HRESULT hr = client.node_from_handle(window, &root); FAILED(hr) || root == nullptr) {
    return failed(L"node_from_handle", hr);
  }
  const HRESULT walked = walk(client, root, 0);
  ::Sleep(static_cast<DWORD>(hold_seconds) * 1000);
  client.node_release(root);
  if (SUCCEEDED(com)) {
    ::CoUninitialize();
  }
  if (FAILED(walked)) {
    return failed(L"navigate", walked);
  }
  return 0;
}
