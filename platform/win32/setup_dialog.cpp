#include "platform/win32/setup_dialog.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/dpi.h"
#include "platform/win32/font_face.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/window_class.h"

namespace marulex::win32 {

namespace {

constexpr wchar_t kDialogClass[] = L"MarulexSetup";
// Neither button is the dialog's default or cancel button, so their numbers stay clear of IDOK
// and IDCANCEL, which the dialog manager sends for Enter and Escape.
constexpr int kFirstControlId = 100;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
constexpr std::int32_t kIconSize = 32;

}  // namespace

Win32SetupDialog::Win32SetupDialog(Win32Platform& platform, const DialogLayout& layout,
                                   SetupDialogEvents& events)
    : platform_(platform), layout_(layout), events_(events), controls_(layout.controls.size()) {
  // The dialog manager's default handling (focus, default push button) needs its own bytes.
  RegisterWindowClass(platform_, kDialogClass, Procedure,
                      reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), DLGWINDOWEXTRA);
  // Made at the table's own size first: only a window can say which monitor it is on.
  window_ = CreateWindowExW(kDialogExStyle, kDialogClass, Widen(layout_.caption).c_str(),
                            kDialogStyle, 0, 0, layout_.client_width, layout_.client_height,
                            platform_.ApplicationWindow(), nullptr, platform_.Instance(), this);
  if (!window_) throw Exception(kWindowCreationError);
  SendMessageW(window_, WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(platform_.Icon(GetSystemMetrics(SM_CXICON))));
  SendMessageW(window_, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(platform_.Icon(GetSystemMetrics(SM_CXSMICON))));

  // The radio buttons form one group from the first to the last in creation order. A control
  // between them (CANCEL) must not start a group, or it would cut the radio buttons after it off.
  const std::vector<std::size_t> order = CreationOrder(layout_.controls);
  const auto is_radio = [&](std::size_t index) {
    return layout_.controls[index].kind == ControlKind::kRadioButton;
  };
  const auto first_radio = std::find_if(order.begin(), order.end(), is_radio);
  const auto after_radios = std::find_if(order.rbegin(), order.rend(), is_radio).base();
  try {
    for (auto index = order.begin(); index != order.end(); ++index) {
      const bool inside_radio_group = index > first_radio && index < after_radios;
      MakeControl(*index, !inside_radio_group);
    }
  } catch (...) {
    Release();
    throw;
  }
  Lay(WindowDpi(window_), nullptr);
  platform_.SetDialog(window_);
}

Win32SetupDialog::~Win32SetupDialog() {
  platform_.SetDialog(nullptr);
  Release();
}

void Win32SetupDialog::Release() {
  if (window_) DestroyWindow(window_);
  // The controls are gone with the window, so their fonts and icons are free to go.
  for (const MadeFont& made : fonts_)
    DeleteObject(made.handle);
  fonts_.clear();
  for (HICON icon : icons_)
    DestroyIcon(icon);
  icons_.clear();
}

HFONT Win32SetupDialog::FontFor(const DialogControl& control, std::int32_t dpi) {
  const HFONT own = Font(control.font, dpi);
  if (ShowsInFace(own, Widen(control.font.face), Widen(control.text))) return own;
  return Font(StandInFont(layout_, control), dpi);
}

HFONT Win32SetupDialog::Font(const ControlFont& font, std::int32_t dpi) {
  for (const MadeFont& made : fonts_) {
    if (std::strcmp(made.font.face, font.face) == 0 &&
        made.font.pixel_height == font.pixel_height && made.font.shift_jis == font.shift_jis &&
        made.dpi == dpi) {
      return made.handle;
    }
  }
  // A negative height asks for the character height, without the internal leading.
  HFONT handle = CreateFontW(-ScaleForDpi(font.pixel_height, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                             FALSE, font.shift_jis ? SHIFTJIS_CHARSET : ANSI_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, Widen(font.face).c_str());
  fonts_.push_back({font, dpi, handle});
  return handle;
}

HICON Win32SetupDialog::Icon(std::int32_t size) {
  // Not the system's shared copy, which keeps the size it was first loaded at.
  HICON icon = static_cast<HICON>(
      LoadImageW(platform_.Instance(), MAKEINTRESOURCEW(MARULEX_ICON), IMAGE_ICON, size, size, 0));
  if (icon != nullptr) icons_.push_back(icon);
  return icon;
}

SIZE Win32SetupDialog::TextExtent(HFONT font, const std::wstring& text) const {
  HDC dc = GetDC(window_);
  const HGDIOBJ old_font = SelectObject(dc, font);
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, old_font);
  ReleaseDC(window_, dc);
  return extent;
}

void Win32SetupDialog::MakeControl(std::size_t index, bool starts_group) {
  const DialogControl& control = layout_.controls[index];
  const wchar_t* window_class = L"STATIC";
  DWORD style = WS_CHILD | WS_VISIBLE;
  DWORD ex_style = 0;
  switch (control.kind) {
    case ControlKind::kLabel:
      style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
      break;
    case ControlKind::kImage:
      style |= SS_ICON;
      break;
    case ControlKind::kButton:
      window_class = L"BUTTON";
      style |= BS_PUSHBUTTON;
      break;
    case ControlKind::kRadioButton:
      window_class = L"BUTTON";
      style |= BS_AUTORADIOBUTTON;
      break;
    case ControlKind::kEdit:
      window_class = L"EDIT";
      style |= ES_LEFT | ES_AUTOHSCROLL;
      ex_style |= WS_EX_CLIENTEDGE;
      break;
  }
  if (control.tab_order >= 0) style |= WS_TABSTOP;
  if (starts_group) style |= WS_GROUP;

  HWND made =
      CreateWindowExW(ex_style, window_class, Widen(control.text).c_str(), style, control.left,
                      control.top, control.width, control.height, window_,
                      reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kFirstControlId + index)),
                      platform_.Instance(), nullptr);
  if (!made) throw Exception(kWindowCreationError);
  controls_[index] = made;
  switch (control.kind) {
    case ControlKind::kRadioButton:
      radios_.push_back({control.radio_number, made});
      break;
    case ControlKind::kEdit:
      edit_ = made;
      // Limits what the user types; text set by the program may still be longer.
      SendMessageW(made, EM_LIMITTEXT, static_cast<WPARAM>(control.max_length), 0);
      break;
    default:
      break;
  }
}

void Win32SetupDialog::Lay(std::int32_t dpi, const POINT* origin) {
  const Rect client = ClientBox(layout_, dpi);
  const RECT frame =
      FrameForClient({0, 0, client.width, client.height}, kDialogStyle, kDialogExStyle, dpi);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  const Rect place =
      origin != nullptr
          ? Rect{origin->x, origin->y, width, height}
          : CentredIn({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, width,
                      height);
  SetWindowPos(window_, nullptr, place.x, place.y, place.width, place.height,
               SWP_NOZORDER | SWP_NOACTIVATE);

  for (std::size_t index = 0; index < controls_.size(); ++index) {
    const DialogControl& control = layout_.controls[index];
    HWND made = controls_[index];
    const HFONT font = FontFor(control, dpi);
    SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (control.kind == ControlKind::kImage) {
      // Setting the icon shrinks the control to the icon; the layout's box stands, with the
      // icon at its top left.
      SendMessageW(made, STM_SETICON, reinterpret_cast<WPARAM>(Icon(ScaleForDpi(kIconSize, dpi))),
                   0);
    }
    const SIZE extent = TextExtent(font, Widen(control.text));
    const Rect box = ControlBox(control, dpi, extent.cx);
    SetWindowPos(made, nullptr, box.x, box.y, box.width, box.height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

std::int32_t Win32SetupDialog::CheckedRadio() const {
  for (const auto& [number, radio] : radios_) {
    if (SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED) return number;
  }
  return 0;
}

void Win32SetupDialog::CheckRadio(std::int32_t number) {
  const bool known = std::any_of(radios_.begin(), radios_.end(),
                                 [&](const auto& radio) { return radio.first == number; });
  if (!known) return;
  // One group: checking one button unchecks the others, as a click does.
  for (const auto& [each, radio] : radios_) {
    SendMessageW(radio, BM_SETCHECK, each == number ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

std::string Win32SetupDialog::EditText() const {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit_)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(edit_, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

void Win32SetupDialog::SetEditText(const std::string& text) {
  SetWindowTextW(edit_, Widen(text).c_str());
}

void Win32SetupDialog::Show() {
  ::ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  // Focus on the first control in tab order, through the dialog manager so that a focused push
  // button is the one Enter presses.
  if (HWND first = GetNextDlgTabItem(window_, nullptr, FALSE)) {
    SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
  }
}

void Win32SetupDialog::Close() {
  // The dialog is the main window: closing it ends the message loop. The window itself goes
  // with this object.
  ::ShowWindow(window_, SW_HIDE);
  platform_.QuitMessageLoop();
}

LRESULT CALLBACK Win32SetupDialog::Procedure(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
  auto* self = WindowOwner<Win32SetupDialog>(window, message, lparam);
  if (message == WM_NCCREATE && self) self->window_ = window;
  if (message == WM_NCDESTROY && self) {
    ForgetWindowOwner(window);
    self->window_ = nullptr;
    self = nullptr;
  }
  if (self && self->Receive(message, wparam, lparam)) return 0;
  return DefDlgProcW(window, message, wparam, lparam);
}

bool Win32SetupDialog::Receive(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND: {
      if (HIWORD(wparam) != BN_CLICKED) return false;
      const int index = LOWORD(wparam) - kFirstControlId;
      if (index >= 0 && static_cast<std::size_t>(index) < layout_.controls.size()) {
        events_.ButtonClicked(static_cast<std::size_t>(index));
      }
      return true;
    }
    case WM_CLOSE:
      // The close box closes the dialog and nothing else.
      Close();
      return true;
    case WM_DPICHANGED: {
      // Moved to a monitor of another resolution: the system suggests where the window goes.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      const POINT origin{suggested->left, suggested->top};
      Lay(LOWORD(wparam), &origin);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace marulex::win32
