/*
 * Works out a window's DPI and the outer frame for a client rectangle, using the per-monitor
 * user32 functions where GetProcAddress finds them and the screen's device context or plain
 * AdjustWindowRectEx where it does not. Each function pointer is looked up once, on first call, in
 * a function-local static.
 */
#include "platform/win32/dpi.h"

namespace marulex::win32 {

namespace {

// Looked up at run time: these came with Windows 10 (1607), and the program must still start
// on a Windows without them.
template <typename Function>
Function User32Function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

}  // namespace

std::int32_t WindowDpi(HWND window) {
  static const auto get_dpi_for_window = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
  if (get_dpi_for_window != nullptr && window != nullptr) {
    const UINT dpi = get_dpi_for_window(window);
    // A zero result falls through to the screen's resolution.
    if (dpi != 0) return static_cast<std::int32_t>(dpi);
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  // With no screen DC or a non-positive reading, 96 (100%) is assumed.
  return dpi > 0 ? dpi : 96;
}

RECT FrameForClient(const RECT& client, DWORD style, DWORD ex_style, std::int32_t dpi) {
  static const auto adjust_for_dpi =
      User32Function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
  RECT frame = client;
  if (adjust_for_dpi == nullptr ||
      !adjust_for_dpi(&frame, style, FALSE, ex_style, static_cast<UINT>(dpi))) {
    // Reset first, since a failed per-DPI call may have left the rectangle changed.
    frame = client;
    AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  }
  return frame;
}

}  // namespace marulex::win32
