/*
 * Registers a window class once per process, filling it with the platform's instance, its icons at
 * the system's large and small sizes, and the arrow cursor.
 */
#include "platform/win32/window_class.h"

#include "platform/win32/win32_platform.h"

namespace marulex::win32 {

void RegisterWindowClass(const Win32Platform& platform, const wchar_t* name, WNDPROC procedure,
                         HBRUSH background, int extra_bytes) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  // An existing class of this name is kept as it is, so a later call with another procedure or
  // background changes nothing.
  if (GetClassInfoExW(platform.Instance(), name, &window_class)) return;
  window_class.lpfnWndProc = procedure;
  window_class.cbWndExtra = extra_bytes;
  window_class.hInstance = platform.Instance();
  window_class.hIcon = platform.Icon(GetSystemMetrics(SM_CXICON));
  window_class.hIconSm = platform.Icon(GetSystemMetrics(SM_CXSMICON));
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = background;
  window_class.lpszClassName = name;
  RegisterClassExW(&window_class);
}

}  // namespace marulex::win32
