// The screen resolution a window is shown at, from the system's per-monitor functions where this
// Windows has them and from the screen's device context where it has not. The program declares
// itself aware of every monitor's resolution, so it works in device pixels throughout.
#pragma once

#include <windows.h>

#include <cstdint>

namespace marulex::win32 {

// Dots per inch of the monitor the window is on (96 is 100%).
std::int32_t WindowDpi(HWND window);

// The outer size of a window whose client area is `client`, for `dpi`.
RECT FrameForClient(const RECT& client, DWORD style, DWORD ex_style, std::int32_t dpi);

}  // namespace marulex::win32
