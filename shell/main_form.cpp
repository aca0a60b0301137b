#include "shell/main_form.h"

#include <new>
#include <stdexcept>
#include <string>

#include "scene/atlas.h"
#include "settings/settings_file.h"

namespace marulex {

namespace {

constexpr char kPasswordKey[] = "\\.Default\\Control Panel\\Desktop";
constexpr char kPasswordValue[] = "ScreenSaveUsePassword";

// Runs `make`, which sizes the window's pictures; memory that cannot be had for them becomes an
// error that says so in plain words.
template <typename Make>
auto ForWindowOfSize(std::int32_t width, std::int32_t height, Make&& make) {
  try {
    return make();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
    // More pixels than a vector can hold: not enough memory either.
  }
  throw Exception("Not enough memory for a window of " + std::to_string(width) + " x " +
                  std::to_string(height) + " pixels");
}

}  // namespace

TMainForm::TMainForm(Application& application, const LaunchState& launch)
    : application_(application),
      platform_(application.platform()),
      launch_(launch),
      atlas_(LoadAtlas()) {
  if (launch_.SaverMode == smSaver) {
    // Every monitor: a monitor left uncovered would stay readable and clickable.
    const Rect desktop = platform_.VirtualScreen();
    Left = desktop.x;
    Top = desktop.y;
    Width = desktop.width;
    Height = desktop.height;
  } else {
    // The host's window must exist to hold the preview; without it there is nothing to draw in.
    if (launch_.PreviewWnd == 0) {
      throw Exception(std::string("Control '") + kMainFormName + "' has no parent window");
    }
    const auto box = platform_.WindowRect(launch_.PreviewWnd);
    if (!box) throw Exception(kWindowCreationError);
    Width = box->right - box->left;
    Height = box->bottom - box->top;
  }
  // Before the cursor is hidden: a form that fails here is never made, and its destruction
  // would not show the cursor again.
  blank_ = ForWindowOfSize(Width, Height, [&] { return Surface(Width, Height); });
  if (launch_.SaverMode == smSaver) {
    CursorHome = platform_.CursorPos();
    platform_.ShowCursor(false);
  }
}

TMainForm::~TMainForm() {
  window_.reset();
  platform_.ShowCursor(true);
}

void TMainForm::FormCreate() {
  const Settings settings =
      SaverRead(ChooseSettingsPlace(platform_.ExecutablePath(), platform_.UserConfigFolder()).read);
  const std::uint32_t seed = platform_.CurrentTimeSeconds();
  animation_ = ForWindowOfSize(Width, Height, [&] {
    return std::make_unique<Animation>(Width, Height, settings.ModeSetting, settings.BallCount,
                                       seed, atlas_, Composition::kDirty,
                                       platform_.PictureMemory(Width, Height));
  });
}

void TMainForm::CreateWindow() {
  SaverWindowRequest request;
  request.child = launch_.SaverMode != smSaver;
  request.parent = request.child ? launch_.PreviewWnd : 0;
  request.left = Left;
  request.top = Top;
  request.width = Width;
  request.height = Height;
  request.tick_milliseconds = Animation::kTickMilliseconds;
  request.caption = kMainFormName;
  window_ = platform_.CreateSaverWindow(request, *this);
}

void TMainForm::Close() {
  if (!FormCloseQuery()) return;
  quitting_ = true;
  platform_.QuitMessageLoop();
}

bool TMainForm::FormCloseQuery() {
  if (launch_.SaverMode != smSaver) return true;
  const std::unique_ptr<RegistryKey> key = platform_.OpenUsersKey(kPasswordKey);
  if (!key) return true;
  const RegistryValue flag = key->Read(kPasswordValue);
  if (flag.kind == RegistryValue::kMissing) {
    throw Exception(std::string("Failed to get data for '") + kPasswordValue + "'");
  }
  if (flag.kind == RegistryValue::kOtherType) {
    throw Exception(std::string("Invalid data type for '") + kPasswordValue + "'");
  }
  if (flag.dword != 1) return true;

  const std::unique_ptr<PasswordCheck> check =
      platform_.LoadPasswordCheck("PASSWORD.CPL", "VerifyScreenSavePwd");
  if (!check) return true;
  platform_.ShowCursor(true);
  const bool granted = check->Verify(window_ ? window_->Handle() : 0);
  if (!granted) {
    CursorHome = platform_.CursorPos();
    platform_.ShowCursor(false);
  }
  return granted;
}

void TMainForm::FormMouseMove(std::int32_t x, std::int32_t y) {
  if (launch_.SaverMode != smSaver) return;
  // The cursor's home is in screen pixels; the window's client area starts at its origin, which
  // may be negative. 64-bit, so that no sum of the two can wrap.
  const std::int64_t screen_x = std::int64_t{x} + Left;
  const std::int64_t screen_y = std::int64_t{y} + Top;
  if (screen_x != CursorHome.x || screen_y != CursorHome.y) Close();
}

void TMainForm::FormMouseDown() {
  if (launch_.SaverMode == smSaver) Close();
}

void TMainForm::FormKeyDown(std::int32_t /*key*/) {
  if (launch_.SaverMode == smSaver) Close();
}

void TMainForm::Timer1Timer() {
  if (!animation_) return;
  // The next frame is composed where the screen may still be reading the last one.
  if (window_) window_->WaitForPresent();
  animation_->Timer1Timer();
  if (window_) window_->Present(animation_->Changed());
}

template <typename Handler>
void TMainForm::RunInputHandler(Handler&& handler) {
  // Input that arrives while a close query runs (the password dialog's and the error display's
  // own loops still deliver it) must not start a second one, and nothing more is asked once the
  // program is ending.
  if (busy_ || quitting_) return;
  busy_ = true;
  application_.Dispatch(handler);
  busy_ = false;
  // A close request from outside during that time was kept for now.
  while (close_requested_ && !quitting_) {
    close_requested_ = false;
    busy_ = true;
    application_.Dispatch([&] { Close(); });
    busy_ = false;
  }
}

void TMainForm::MouseMove(std::int32_t x, std::int32_t y) {
  RunInputHandler([&] { FormMouseMove(x, y); });
}

void TMainForm::MouseDown() {
  RunInputHandler([&] { FormMouseDown(); });
}

void TMainForm::KeyDown(std::int32_t key) {
  RunInputHandler([&] { FormKeyDown(key); });
}

void TMainForm::CloseRequested() {
  if (busy_) {
    close_requested_ = true;
    return;
  }
  RunInputHandler([&] { Close(); });
}

void TMainForm::HostWindowGone() {
  platform_.QuitMessageLoop();
}

void TMainForm::Tick() {
  application_.Dispatch([&] { Timer1Timer(); });
}

bool TMainForm::FilterSystemCommand(SystemCommand command) {
  return command == SystemCommand::kClose || command == SystemCommand::kScreenSave;
}

const Surface& TMainForm::Picture() const {
  return animation_ ? animation_->Image1() : blank_;
}

}  // namespace marulex
