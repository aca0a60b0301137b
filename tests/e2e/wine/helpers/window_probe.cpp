// wintool's eyes inside another program: a window-procedure hook that wintool sets on the
// program's thread. A font handle means nothing outside the process that made it, so what a
// window draws its text with can only be asked from within.
//
// wintool sends the window the message registered as kFontQuestion, with its own reply window as
// wparam; the hook answers with WM_COPYDATA holding DescribeFont of the window's font (WM_GETFONT)
// and text, in UTF-16.
#include "window_probe.h"

extern "C" __declspec(dllexport) LRESULT CALLBACK
    ProbeHook(int code, WPARAM wparam, LPARAM lparam) {
  static const UINT question = RegisterWindowMessageW(kFontQuestion);
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
  if (code == HC_ACTION && sent->message == question) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(sent->hwnd, WM_GETFONT, 0, 0));
    // No font set: the window draws with the system font.
    if (font == nullptr) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(sent->hwnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(sent->hwnd, text.data(), static_cast<int>(text.size()))));
    const std::wstring report = DescribeFont(font, text);
    COPYDATASTRUCT data{};
    data.cbData = static_cast<DWORD>(report.size() * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(report.data());
    SendMessageW(reinterpret_cast<HWND>(sent->wParam), WM_COPYDATA,
                 reinterpret_cast<WPARAM>(sent->hwnd), reinterpret_cast<LPARAM>(&data));
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}
