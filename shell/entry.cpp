/*
 * Runs the program for one command line. Its mode makes the saver form, the setup dialog, or only
 * a password change, and the message loop runs only while a form or dialog exists. Errors thrown
 * during setup or the loop are shown and the status stays 0. Only a refused command line or a
 * preview mutex that cannot be held returns -1.
 */
#include "shell/entry.h"

#include <memory>

#include "shell/application.h"
#include "shell/command_line.h"
#include "shell/main_form.h"
#include "shell/opt_dialog.h"

namespace marulex {

namespace {

void ChangePassword(Platform& platform, LaunchState& launch) {
  // Without a parent argument, the foreground window is passed as the parent.
  if (!launch.parent_given) launch.PreviewWnd = platform.ForegroundWindow();
  const std::unique_ptr<SystemLibrary> library = platform.LoadSystemLibrary("MPR.DLL");
  // A missing library or entry does nothing and still ends with status 0.
  if (!library) return;
  const SystemEntry entry = library->Entry("PwdChangePasswordA");
  if (!entry) return;
  reinterpret_cast<PwdChangePasswordFunction>(entry)(
      "SCRSAVE", static_cast<std::uintptr_t>(launch.PreviewWnd), 0, 0);
}

}  // namespace

int RunMarulex(std::span<const std::string> arguments, Platform& platform) {
  std::optional<LaunchState> parsed = ParseCommandLine(arguments);
  if (!parsed) return -1;
  LaunchState launch = *parsed;

  if (launch.SaverMode == smPreview) {
    // The preview exits before making any window when the named mutex cannot be made and held.
    if (!platform.CreateHeldMutex(kPreviewMutexName)) return -1;
  }

  Application application(platform, DefaultTitle(platform.ExecutablePath()));
  // Declared out here so that the form outlives the error display, as the window stays on
  // screen until the process ends.
  std::unique_ptr<TMainForm> main_form;
  std::unique_ptr<TOptDialog> dialog;
  try {
    switch (launch.SaverMode) {
      case smPreview:
        platform.HideApplicationWindow();
        platform.ShowWindow(launch.PreviewWnd, true);
        main_form = std::make_unique<TMainForm>(application, launch);
        break;
      case smSetup:
        dialog = std::make_unique<TOptDialog>(application);
        break;
      case smSaver:
        application.SetTitle("Marulex");
        main_form = std::make_unique<TMainForm>(application, launch);
        break;
      case smPassword:
        ChangePassword(platform, launch);
        break;
    }
    if (main_form) {
      // FormCreate precedes CreateWindow. Until the animation exists, the window shows the blank
      // surface and ticks do nothing.
      application.Dispatch([&] { main_form->FormCreate(); });
      main_form->CreateWindow();
    }
    // Password mode makes neither, so it returns without a loop.
    if (main_form || dialog) platform.RunMessageLoop();
  } catch (const std::exception& error) {
    application.ShowError(error);
  }
  return 0;
}

}  // namespace marulex
