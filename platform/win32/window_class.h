// What every window of this backend does alike: its class is registered once, with the program's
// icons and the arrow cursor, and its procedure finds the object behind it, which was handed to
// CreateWindowEx and is kept with the window from WM_NCCREATE on.
#pragma once

#include <windows.h>

namespace marulex::win32 {

class Win32Platform;

// Registers the class unless this process already has one of that name.
void RegisterWindowClass(const Win32Platform& platform, const wchar_t* name, WNDPROC procedure,
                         HBRUSH background, int extra_bytes = 0);

// The object that made `window`, or nullptr for messages before WM_NCCREATE and after
// ForgetWindowOwner.
template <typename Owner>
Owner* WindowOwner(HWND window, UINT message, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* owner =
        static_cast<Owner*>(reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    return owner;
  }
  return reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

inline void ForgetWindowOwner(HWND window) {
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}

}  // namespace marulex::win32
