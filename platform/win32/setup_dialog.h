// The setup dialog on Win32: a fixed dialog frame whose controls are made from the layout table,
// with the dialog manager's keyboard navigation. The table's pixels are for 96 dots per inch; the
// dialog scales them to the resolution of the monitor it is on, and again when it moves to
// another, so it keeps its size and look on scaled screens.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/dialog_layout.h"
#include "platform/platform.h"

namespace marulex::win32 {

class Win32Platform;

class Win32SetupDialog final : public SetupDialogWindow {
 public:
  // Makes the dialog and its controls, hidden. Throws Exception when it cannot be made.
  Win32SetupDialog(Win32Platform& platform, const DialogLayout& layout, SetupDialogEvents& events);
  ~Win32SetupDialog() override;

  Win32SetupDialog(const Win32SetupDialog&) = delete;
  Win32SetupDialog& operator=(const Win32SetupDialog&) = delete;

  std::int32_t CheckedRadio() const override;
  void CheckRadio(std::int32_t number) override;
  std::string EditText() const override;
  void SetEditText(const std::string& text) override;
  void Show() override;
  void Close() override;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // True when the message is handled here; the rest goes to the dialog manager.
  bool Receive(UINT message, WPARAM wparam, LPARAM lparam);
  // Makes the control at this index of the layout; its place and font come with the resolution.
  void MakeControl(std::size_t index, bool starts_group);
  // Sizes the window's client area, places every control and sets its font for `dpi`; the
  // window's top-left goes to `origin`, or to the screen's centre when there is none.
  void Lay(std::int32_t dpi, const POINT* origin);
  // The control's own font where the system shows its text in that face, else the stand-in.
  HFONT FontFor(const DialogControl& control, std::int32_t dpi);
  HFONT Font(const ControlFont& font, std::int32_t dpi);
  HICON Icon(std::int32_t size);
  SIZE TextExtent(HFONT font, const std::wstring& text) const;
  // Destroys the window, its fonts and icons.
  void Release();

  Win32Platform& platform_;
  const DialogLayout& layout_;
  SetupDialogEvents& events_;
  HWND window_ = nullptr;
  std::vector<HWND> controls_;  // by index in the layout
  HWND edit_ = nullptr;
  std::vector<std::pair<std::int32_t, HWND>> radios_;  // with their numbers
  struct MadeFont {
    ControlFont font;
    std::int32_t dpi;
    HFONT handle;
  };
  std::vector<MadeFont> fonts_;
  std::vector<HICON> icons_;
};

}  // namespace marulex::win32
