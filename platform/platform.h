// The narrow interface through which the shell and the setup dialog reach the system.
// platform/qt/ and platform/win32/ implement it; tests drive the rules with a fake.
// A backend translates between this interface and its system; it holds no program rules.
//
// Adding a backend: start from tests/unit/shell/fake_platform.h, the smallest complete one.
// Write the pure verbs of Platform, SaverWindow and SetupDialogWindow in the system's own calls;
// the verbs with a body here are what a system may lack, and their defaults say what the program
// then does (no registry: no password is asked for; no named mutex: previews are not limited to
// one). Give the program a main() that builds the platform and calls RunMarulex (shell/entry.h),
// and run the end-to-end tests of an existing backend against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "files/folders.h"
#include "platform/window_handle.h"
#include "scene/random_source.h"
#include "scene/surface.h"

namespace marulex {

struct DialogLayout;

// The program's error objects. An error raised in an event handler is shown by the error display
// and the program carries on; one that escapes start-up is shown and ends the program with 0.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The platform's words when a window cannot be made.
inline constexpr char kWindowCreationError[] = "Error creating window";

// A whole window's rectangle in screen pixels.
struct WindowBox {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

// A value read from the registry.
struct RegistryValue {
  enum Kind { kMissing, kDword, kOtherType } kind = kMissing;
  std::uint32_t dword = 0;
  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  virtual RegistryValue Read(std::string_view name) = 0;
};

// Calling convention of the system's password services.
#if defined(_WIN32) && !defined(_WIN64)
#define MARULEX_SYSTEM_CALL __stdcall
#else
#define MARULEX_SYSTEM_CALL
#endif
using SystemEntry = void (*)();
using PwdChangePasswordFunction = std::uint32_t(MARULEX_SYSTEM_CALL*)(const char* key_name,
                                                                      std::uintptr_t parent,
                                                                      std::uint32_t, std::uint32_t);
using VerifyScreenSavePwdFunction = std::int32_t(MARULEX_SYSTEM_CALL*)(std::uintptr_t window);

// A system library loaded for one use; destroying it releases the library.
class SystemLibrary {
 public:
  virtual ~SystemLibrary() = default;
  // The named entry point, or nullptr when the library has none.
  virtual SystemEntry Entry(const char* name) = 0;
};

// The screen-saver password check, loaded for one use; destroying it releases the library.
class PasswordCheck {
 public:
  virtual ~PasswordCheck() = default;
  // Calls the check with the window's handle and waits for its answer: true when the saver may
  // close. Where the check runs apart from the program, any fault of it is a refusal.
  virtual bool Verify(WindowHandle window) = 0;
};

// The password check of a library loaded in the program itself.
class InProcessPasswordCheck final : public PasswordCheck {
 public:
  InProcessPasswordCheck(std::unique_ptr<SystemLibrary> library, VerifyScreenSavePwdFunction entry)
      : library_(std::move(library)), entry_(entry) {}
  bool Verify(WindowHandle window) override {
    return entry_(static_cast<std::uintptr_t>(window)) != 0;
  }

 private:
  std::unique_ptr<SystemLibrary> library_;
  VerifyScreenSavePwdFunction entry_;
};

// A system command queued for a window of the program: what the system's close box, Alt+F4 and
// the screen saver's own start ask of it. A backend gives every other one as kOther.
enum class SystemCommand {
  kClose,       // SC_CLOSE; a window manager's close request (WM_DELETE_WINDOW)
  kScreenSave,  // SC_SCREENSAVE
  kOther,
};

// What the saver window reports to the program. The backend calls these on the window's thread.
class SaverWindowEvents {
 public:
  virtual void MouseMove(std::int32_t x, std::int32_t y) = 0;  // client coordinates
  virtual void MouseDown() = 0;
  virtual void KeyDown(std::int32_t key) = 0;
  // A close request from outside the program (WM_CLOSE; SIGTERM, SIGINT, SIGHUP on Linux).
  virtual void CloseRequested() = 0;
  // Preview only: the host destroyed the window the preview lives in.
  virtual void HostWindowGone() = 0;
  // The window's timer fired.
  virtual void Tick() = 0;
  // The application's message hook, for each system command queued while the window exists:
  // true drops it.
  virtual bool FilterSystemCommand(SystemCommand command) = 0;
  // What the window shows whenever it paints.
  virtual const Surface& Picture() const = 0;

 protected:
  ~SaverWindowEvents() = default;
};

struct SaverWindowRequest {
  bool child = false;       // preview: a child window of `parent` (style 0x56000000 on Windows)
  WindowHandle parent = 0;  // preview only
  // Where the window lies: on the screen, or in the parent's client area for the preview.
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t tick_milliseconds = 0;  // the timer's period
  const char* caption = "";            // the window's title, UTF-8
};

class SaverWindow {
 public:
  virtual ~SaverWindow() = default;
  virtual WindowHandle Handle() const = 0;
  // Brings these rectangles of the picture to the screen.
  virtual void Present(std::span<const Rect> rectangles) = 0;
  // Returns once the screen has taken what the last Present() sent from the picture, which may
  // then change. A window that copies the pixels while presenting has nothing to wait for.
  virtual void WaitForPresent() {}
};

// The setup dialog's controls, as its logic sees them. Radio buttons carry the numbers of the
// layout's radio column.
class SetupDialogWindow {
 public:
  virtual ~SetupDialogWindow() = default;
  virtual std::int32_t CheckedRadio() const = 0;  // 0 when none is checked
  // Checks the button of that number, and so unchecks the others; no button, no change.
  virtual void CheckRadio(std::int32_t number) = 0;
  virtual std::string EditText() const = 0;  // UTF-8
  virtual void SetEditText(const std::string& text) = 0;
  virtual void Show() = 0;
  // Closes the dialog; as the main window, this ends the message loop.
  virtual void Close() = 0;
};

class SetupDialogEvents {
 public:
  // The button at this index of the layout's controls was clicked.
  virtual void ButtonClicked(std::size_t control) = 0;

 protected:
  ~SetupDialogEvents() = default;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Application object; a system without a window of the application's own has nothing to do.
  virtual void SetApplicationTitle(const std::string& /*title*/) {}
  virtual void HideApplicationWindow() {}
  // The error display: a stop icon, the text, one OK button; waits until it is dismissed.
  virtual void ShowError(const std::string& text, const std::string& caption) = 0;
  // A plain message box with one OK button and no icon, modal to the application.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
  // Runs until the main window closes.
  virtual void RunMessageLoop() = 0;
  // Asks the message loop to end once it reaches the request.
  virtual void QuitMessageLoop() = 0;

  // Windows and input.
  virtual void ShowWindow(WindowHandle window, bool show) = 0;
  // 0 where the system does not say.
  virtual WindowHandle ForegroundWindow() { return 0; }
  virtual std::optional<WindowBox> WindowRect(WindowHandle window) = 0;
  // The virtual screen: the rectangle that holds every monitor, in screen pixels. Its origin is
  // negative where a monitor lies left of or above the primary one.
  virtual Rect VirtualScreen() = 0;
  virtual Point CursorPos() = 0;
  // Adds 1 to (show) or takes 1 from the cursor counter; the cursor shows while it is 0 or more.
  virtual void ShowCursor(bool show) = 0;
  // Memory for the saver window's picture (Image1) of width x height pixels, where the window can
  // show it from without a copy; nullptr for plain memory.
  virtual std::unique_ptr<PixelMemory> PictureMemory(std::int32_t /*width*/,
                                                     std::int32_t /*height*/) {
    return nullptr;
  }
  // Makes the saver window and shows it; its timer runs from then on. Throws Exception when the
  // window cannot be made (for instance when the parent names no window).
  virtual std::unique_ptr<SaverWindow> CreateSaverWindow(const SaverWindowRequest& request,
                                                         SaverWindowEvents& events) = 0;
  // Makes the setup dialog from its layout, not yet shown.
  virtual std::unique_ptr<SetupDialogWindow> CreateSetupDialog(const DialogLayout& layout,
                                                               SetupDialogEvents& events) = 0;

  // Named mutex, kept by the process until it ends. Looks for a mutex of that name and creates
  // one, held by this process, when there is none: one step, so that two processes starting at
  // once cannot both find none. False when one already exists. A mutex that cannot be made for
  // any other reason counts as made: the program goes on without it, as it does where the system
  // has none.
  virtual bool CreateHeldMutex(const char* /*name*/) { return true; }

  // Registry, read only: a key under HKEY_USERS, or nullptr when it cannot be opened (or there is
  // no registry).
  virtual std::unique_ptr<RegistryKey> OpenUsersKey(std::string_view /*path*/) { return nullptr; }
  // A system library, or nullptr when it does not load (or the system loads none).
  virtual std::unique_ptr<SystemLibrary> LoadSystemLibrary(const char* /*file_name*/) {
    return nullptr;
  }
  // The screen-saver password check `entry` (a VerifyScreenSavePwdFunction) of the system library
  // `file_name`, or nullptr when the library does not load or has no such entry. Here it runs in
  // the program; a backend may run it apart, so that a library that crashes, aborts or exits
  // cannot end the program: its check then refuses.
  virtual std::unique_ptr<PasswordCheck> LoadPasswordCheck(const char* file_name,
                                                           const char* entry) {
    std::unique_ptr<SystemLibrary> library = LoadSystemLibrary(file_name);
    if (!library) return nullptr;
    const SystemEntry found = library->Entry(entry);
    if (!found) return nullptr;
    return std::make_unique<InProcessPasswordCheck>(
        std::move(library), reinterpret_cast<VerifyScreenSavePwdFunction>(found));
  }

  virtual std::filesystem::path ExecutablePath() = 0;
  // The user's own folder for programs' settings, where an installed copy keeps its settings.
  virtual std::filesystem::path UserConfigFolder() { return files::UserConfigFolder(); }
  // The current time in whole seconds, which seeds the animation.
  virtual std::uint32_t CurrentTimeSeconds() { return SeedFromClock(); }
};

}  // namespace marulex
