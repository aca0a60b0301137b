// A platform made of plain values, to drive the shell's rules without a window system.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace marulex::testing {

// Declared ahead because each fake window holds a reference back to the platform that made it.
class FakePlatform;

// Keeps the request and the event sink it was made with, so that tests can drive the program's
// events through `events` and check the requested size.
struct FakeSaverWindow : SaverWindow {
  FakeSaverWindow(FakePlatform& owner, SaverWindowRequest made_as, SaverWindowEvents& to)
      : platform(owner), request(made_as), events(to) {}
  // A fixed handle, which the password tests expect to be passed on to the check.
  WindowHandle Handle() const override { return 0x5A5A; }
  // Keeps only the rectangles of the latest call; `presents` counts every call.
  void Present(std::span<const Rect> rectangles) override {
    presented.assign(rectangles.begin(), rectangles.end());
    ++presents;
  }
  FakePlatform& platform;
  SaverWindowRequest request;
  SaverWindowEvents& events;
  std::vector<Rect> presented;
  int presents = 0;
};

// Holds the radio choice and edit text as plain fields, so that a test can read what the program
// set or set what the user chose.
struct FakeDialogWindow : SetupDialogWindow {
  explicit FakeDialogWindow(FakePlatform& owner) : platform(owner) {}
  std::int32_t CheckedRadio() const override { return checked; }
  void CheckRadio(std::int32_t number) override { checked = number; }
  std::string EditText() const override { return text; }
  void SetEditText(const std::string& value) override { text = value; }
  void Show() override { shown = true; }
  void Close() override;
  FakePlatform& platform;
  std::int32_t checked = 0;
  std::string text;
  bool shown = false;
  bool closed = false;
};

// A text and caption pair; the defaulted equality lets tests compare whole vectors of displays.
struct Shown {
  std::string text;
  std::string caption;
  friend bool operator==(const Shown&, const Shown&) = default;
};

class FakePlatform : public Platform {
 public:
  // What the system holds.
  std::filesystem::path executable = "/opt/marulex/marulex";
  // The user's folder for settings; none by default, so that no test reaches the real one.
  std::filesystem::path user_config;
  // The screen the saver covers; its default origin is 0, so client and screen positions agree.
  Rect virtual_screen{0, 0, 640, 480};
  // Where the cursor stands when the saver starts, which the program takes as its home.
  Point cursor{10, 20};
  std::map<WindowHandle, WindowBox> windows;
  // Handed out as the foreground window, for example as the parent of a password change made
  // without a handle.
  WindowHandle foreground = 0x77;
  bool mutex_taken_elsewhere = false;
  std::optional<RegistryValue> password_flag;  // nullopt: the key cannot be opened
  std::map<std::string, std::map<std::string, SystemEntry>> libraries;
  // A fixed time, so that whatever the program seeds with it comes out the same in every run.
  std::uint32_t now = 1700000000;
  // The password library faults (crashes, aborts, exits), as a backend that runs it apart from
  // the program sees it: a check that refuses.
  bool password_check_faults = false;

  // What the program did.
  int cursor_counter = 0;
  // Tests find calls in this log by their exact text, so that text must match what the tests look
  // for.
  std::vector<std::string> log;  // mutex, registry, library and cursor calls, in order
  std::vector<Shown> errors;
  std::vector<Shown> messages;
  bool quit = false;
  bool mutex_created = false;
  // Points into the window the program owns through its `unique_ptr`; it is usable only while the
  // program still holds that window.
  FakeSaverWindow* saver_window = nullptr;
  FakeDialogWindow* dialog = nullptr;
  const DialogLayout* dialog_layout = nullptr;
  SetupDialogEvents* dialog_events = nullptr;
  std::string title;
  // Runs inside the message loop: what the user and the system do while the program runs.
  std::function<void(FakePlatform&)> while_running;

  void SetApplicationTitle(const std::string& value) override { title = value; }
  void HideApplicationWindow() override { log.push_back("HideApplicationWindow"); }
  void ShowError(const std::string& text, const std::string& caption) override {
    errors.push_back({text, caption});
  }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    messages.push_back({text, caption});
  }
  // Returns as soon as `while_running` does, whether or not a quit was asked for; `quit` only
  // records that request.
  void RunMessageLoop() override {
    log.push_back("RunMessageLoop");
    if (while_running) while_running(*this);
  }
  void QuitMessageLoop() override { quit = true; }
  void ShowWindow(WindowHandle window, bool show) override {
    log.push_back("ShowWindow(" + std::to_string(window) + (show ? ",show)" : ",hide)"));
  }
  WindowHandle ForegroundWindow() override { return foreground; }
  // An unknown handle gives `nullopt`, as for a window that is not there.
  std::optional<WindowBox> WindowRect(WindowHandle window) override {
    const auto found = windows.find(window);
    if (found == windows.end()) return std::nullopt;
    return found->second;
  }
  Rect VirtualScreen() override { return virtual_screen; }
  Point CursorPos() override { return cursor; }
  // Mirrors a display counter: each hide subtracts one and each show adds one, so -1 means hidden
  // once and 0 means balanced.
  void ShowCursor(bool show) override {
    cursor_counter += show ? 1 : -1;
    log.push_back(show ? "ShowCursor(true)" : "ShowCursor(false)");
  }
  std::unique_ptr<SaverWindow> CreateSaverWindow(const SaverWindowRequest& request,
                                                 SaverWindowEvents& events) override {
    // A child window needs its parent in `windows`; without it the same exception as a failed
    // creation is thrown, which the program reports as an error.
    if (request.child && windows.count(request.parent) == 0) throw Exception(kWindowCreationError);
    auto window = std::make_unique<FakeSaverWindow>(*this, request, events);
    saver_window = window.get();
    return window;
  }
  std::unique_ptr<SetupDialogWindow> CreateSetupDialog(const DialogLayout& layout,
                                                       SetupDialogEvents& events) override {
    auto window = std::make_unique<FakeDialogWindow>(*this);
    dialog = window.get();
    // The layout is kept by address, so it must outlive the dialog for tests that read it back.
    dialog_layout = &layout;
    dialog_events = &events;
    return window;
  }
  bool CreateHeldMutex(const char* name) override {
    log.push_back(std::string("CreateHeldMutex(") + name + ")");
    // Once `mutex_taken_elsewhere` is set, creation fails and `mutex_created` stays false.
    if (mutex_taken_elsewhere) return false;
    mutex_created = true;
    return true;
  }
  std::unique_ptr<RegistryKey> OpenUsersKey(std::string_view path) override;
  std::unique_ptr<SystemLibrary> LoadSystemLibrary(const char* file_name) override;
  std::unique_ptr<PasswordCheck> LoadPasswordCheck(const char* file_name,
                                                   const char* entry) override;
  std::filesystem::path ExecutablePath() override { return executable; }
  std::filesystem::path UserConfigFolder() override { return user_config; }
  std::uint32_t CurrentTimeSeconds() override { return now; }
};

// Closing the dialog also asks the message loop to end, as the real dialog's close would.
inline void FakeDialogWindow::Close() {
  closed = true;
  platform.quit = true;
}

// Answers every name with the one value it was made with, and logs each read.
struct FakeKey : RegistryKey {
  FakeKey(FakePlatform& owner, RegistryValue held) : platform(owner), value(held) {}
  RegistryValue Read(std::string_view name) override {
    platform.log.push_back("Read(" + std::string(name) + ")");
    return value;
  }
  // Logging the close lets tests check that each opened key is closed again.
  ~FakeKey() override { platform.log.push_back("CloseKey"); }
  FakePlatform& platform;
  RegistryValue value;
};

struct FakeLibrary : SystemLibrary {
  FakeLibrary(FakePlatform& owner, std::string file, std::map<std::string, SystemEntry> held)
      : platform(owner), name(std::move(file)), entries(std::move(held)) {}
  // An entry that is not in the map is returned as null, as for a library that lacks it.
  SystemEntry Entry(const char* entry) override {
    const auto found = entries.find(entry);
    return found == entries.end() ? nullptr : found->second;
  }
  ~FakeLibrary() override { platform.log.push_back("FreeLibrary(" + name + ")"); }
  FakePlatform& platform;
  std::string name;
  std::map<std::string, SystemEntry> entries;
};

inline std::unique_ptr<RegistryKey> FakePlatform::OpenUsersKey(std::string_view path) {
  log.push_back("OpenUsersKey(" + std::string(path) + ")");
  // `nullopt` stands for a key that cannot be opened, so the program gets no key at all.
  if (!password_flag) return nullptr;
  return std::make_unique<FakeKey>(*this, *password_flag);
}

// Refuses without calling any library entry, so `Services::Verify` never sees it.
struct FaultingCheck : PasswordCheck {
  explicit FaultingCheck(FakePlatform& owner) : platform(owner) {}
  bool Verify(WindowHandle) override {
    platform.log.push_back("Verify(faulted)");
    return false;
  }
  FakePlatform& platform;
};

inline std::unique_ptr<PasswordCheck> FakePlatform::LoadPasswordCheck(const char* file_name,
                                                                      const char* entry) {
  // Without a fault, the base class does the loading, through whatever it does with this platform.
  if (!password_check_faults) return Platform::LoadPasswordCheck(file_name, entry);
  log.push_back(std::string("LoadPasswordCheck(") + file_name + ", " + entry + ")");
  return std::make_unique<FaultingCheck>(*this);
}

inline std::unique_ptr<SystemLibrary> FakePlatform::LoadSystemLibrary(const char* file_name) {
  log.push_back(std::string("LoadSystemLibrary(") + file_name + ")");
  const auto found = libraries.find(file_name);
  if (found == libraries.end()) return nullptr;
  // The entries are copied into the library, so later changes to `libraries` do not reach one that
  // is already loaded.
  return std::make_unique<FakeLibrary>(*this, file_name, found->second);
}

}  // namespace marulex::testing
