#include "platform/qt/qt_platform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <unistd.h>

#include "platform/posix/password_check.h"
#include "platform/posix/process_lock.h"
#include "platform/posix/registry_stand_in.h"
#include "platform/posix/signal_pipe.h"
#include "platform/posix/system_library.h"
#include "platform/qt/event_hooks.h"
#include "platform/qt/event_loop_wait.h"
#include "platform/qt/program_icon.h"
#include "platform/qt/qt_saver_window.h"
#include "platform/qt/saver_widget.h"
#include "platform/qt/setup_dialog.h"
#include "platform/qt/x_windows.h"
#include "platform/x11/shared_pixels.h"
#include "platform/x11/xcb_reply.h"

namespace marulex::qt {

QtPlatform::QtPlatform(std::string program) : program_(std::move(program)) {}

QtPlatform::~QtPlatform() {
  // The forms, and with them the windows, are gone by now; the application object goes last.
  if (app_) app_->removeNativeEventFilter(hooks_.get());
  hooks_.reset();
  app_.reset();
  own_connection_.reset();
  // The lock goes with the process; closing the descriptor here is the same.
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

QApplication& QtPlatform::App() {
  if (app_) return *app_;
  if (no_display_) throw Exception(*no_display_);
  // Qt's xcb plugin ends the process when it cannot reach the display; ask the server first. The
  // connection that asked is kept until Qt's own is up: a server that starts afresh when its last
  // client leaves must not see none in between.
  DisplayConnection asked;
  const QByteArray qt_platform = qgetenv("QT_QPA_PLATFORM");
  if (qt_platform.isEmpty() || qt_platform.startsWith("xcb")) {
    try {
      asked = ConnectToDisplay();
    } catch (const Exception& problem) {
      no_display_ = problem.what();
      throw;
    }
  }

  qt_arguments_ = {program_};
  // The preview window and the input grabs are X11 things: X unless told otherwise.
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) {
    qt_arguments_.push_back("-platform");
    qt_arguments_.push_back("xcb");
  }
  qt_argv_.clear();
  for (std::string& argument : qt_arguments_)
    qt_argv_.push_back(argument.data());
  qt_argv_.push_back(nullptr);
  qt_argc_ = static_cast<int>(qt_arguments_.size());
  // One pixel of the picture is one pixel of the screen.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  qunsetenv("QT_SCALE_FACTOR");
  qunsetenv("QT_SCREEN_SCALE_FACTORS");

  app_ = std::make_unique<QApplication>(qt_argc_, qt_argv_.data());
  // Qt's own connection is up now.
  asked.reset();
  // The loop ends when the program says so, not when a message box closes.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(ProgramIconImage())));
  hooks_ = std::make_unique<EventHooks>();
  app_->installEventFilter(hooks_.get());
  app_->installNativeEventFilter(hooks_.get());
  return *app_;
}

QApplication* QtPlatform::AppIfDisplay() {
  try {
    return &App();
  } catch (const Exception&) {
    return nullptr;
  }
}

xcb_connection_t* QtPlatform::QtConnection() {
  if (!app_) return nullptr;
  const auto* x11 = app_->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_connection_t* QtPlatform::XConnection() {
  if (xcb_connection_t* qt = QtConnection()) return qt;
  if (!own_connection_) own_connection_ = ConnectToDisplay();
  return own_connection_.get();
}

void QtPlatform::ShowError(const std::string& text, const std::string& caption) {
  ShowBox(QMessageBox::Critical, text, caption);
}

void QtPlatform::ShowMessage(const std::string& text, const std::string& caption) {
  ShowBox(QMessageBox::NoIcon, text, caption);
}

void QtPlatform::ShowBox(QMessageBox::Icon icon, const std::string& text,
                         const std::string& caption) {
  if (AppIfDisplay() == nullptr) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return;
  }
  const bool over_saver = saver_ != nullptr && saver_full_screen_;
  QWidget* owner = dialog_ != nullptr ? dialog_ : (over_saver ? saver_ : nullptr);
  QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  if (over_saver) {
    // Above the saver, which itself bypasses the window manager.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowFlag(Qt::X11BypassWindowManagerHint);
  }
  // A close signal now ends the program, and the box with it.
  const posix::SignalsEndTheProgram signals_end;
  // The box needs the pointer and the keyboard that the saver holds.
  ++boxes_open_;
  ApplyCursorAndGrab();
  box.show();
  box.raise();
  box.activateWindow();
  box.exec();
  --boxes_open_;
  ApplyCursorAndGrab();
}

void QtPlatform::RunMessageLoop() {
  // A quit asked for before the loop (for instance inside a message box's own loop) counts.
  if (!app_ || quit_requested_) return;
  app_->exec();
}

void QtPlatform::QuitMessageLoop() {
  quit_requested_ = true;
  if (!app_) return;
  // Queued, so that the events already waiting are handled first.
  QMetaObject::invokeMethod(
      app_.get(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void QtPlatform::ShowWindow(WindowHandle window, bool show) {
  const std::optional<xcb_window_t> id = XWindowFromHandle(window);
  if (!id) return;
  SetWindowMapped(XConnection(), *id, show);
}

WindowHandle QtPlatform::ForegroundWindow() {
  try {
    return ActiveWindow(XConnection());
  } catch (const Exception& problem) {
    std::fprintf(stderr, "%s: %s; there is no foreground window\n",
                 std::filesystem::path(program_).filename().c_str(), problem.what());
    return 0;
  }
}

std::optional<WindowBox> QtPlatform::WindowRect(WindowHandle window) {
  const std::optional<xcb_window_t> id = XWindowFromHandle(window);
  if (!id) return std::nullopt;
  return QueryWindowBox(XConnection(), *id);
}

Rect QtPlatform::VirtualScreen() {
  App();
  // On X every monitor of the screen shows a part of the root window, which lies at (0, 0).
  if (xcb_connection_t* connection = QtConnection()) {
    if (const std::optional<WindowBox> root = QueryRootBox(connection)) {
      return {root->left, root->top, root->right - root->left, root->bottom - root->top};
    }
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  const qreal ratio = screen->devicePixelRatio();
  const QRect all = screen->virtualGeometry();
  return {static_cast<std::int32_t>(std::lround(all.x() * ratio)),
          static_cast<std::int32_t>(std::lround(all.y() * ratio)),
          static_cast<std::int32_t>(std::lround(all.width() * ratio)),
          static_cast<std::int32_t>(std::lround(all.height() * ratio))};
}

Point QtPlatform::CursorPos() {
  App();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
  const QPoint at = QCursor::pos();
  return {static_cast<std::int32_t>(std::lround(at.x() * ratio)),
          static_cast<std::int32_t>(std::lround(at.y() * ratio))};
}

void QtPlatform::ShowCursor(bool show) {
  cursor_counter_ += show ? 1 : -1;
  ApplyCursorAndGrab();
}

void QtPlatform::ApplyCursorAndGrab() {
  const bool blank = cursor_counter_ < 0;
  const bool cursor_changes = app_ && blank != cursor_blank_;
  if (cursor_changes) {
    if (blank) {
      QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    } else {
      QGuiApplication::restoreOverrideCursor();
    }
    cursor_blank_ = blank;
  }
  // While its cursor is hidden the saver takes all input; it lets go while the cursor shows (a
  // password check) or a message box is up.
  if (saver_ != nullptr && saver_full_screen_) saver_->SetGrabWanted(blank && boxes_open_ == 0);
  // Done at the server before returning: what runs next (a password check, in a process of its
  // own while this one waits) looks at the cursor and needs the keyboard and pointer.
  if (xcb_connection_t* connection = QtConnection(); connection != nullptr && cursor_changes) {
    x11::RoundTrip(connection);
  }
}

std::unique_ptr<PixelMemory> QtPlatform::PictureMemory(std::int32_t width, std::int32_t height) {
  // Shared with the X server, so that the saver window shows it without a copy; in plain memory
  // when asked to (to compare the two ways) and where the server cannot share it.
  if (qgetenv("MARULEX_PRESENT") == "qt") return nullptr;
  return x11::SharedPixels::Create(width, height);
}

std::unique_ptr<SaverWindow> QtPlatform::CreateSaverWindow(const SaverWindowRequest& request,
                                                           SaverWindowEvents& events) {
  App();
  auto widget = std::make_unique<SaverWidget>(events);
  widget->setWindowTitle(QString::fromUtf8(request.caption));
  std::unique_ptr<QWindow> host;
  if (request.child) {
    xcb_connection_t* connection = QtConnection();
    const std::optional<xcb_window_t> parent = XWindowFromHandle(request.parent);
    // Qt accepts any number as a foreign window: ask the X server whether it is one.
    if (connection == nullptr || !parent || !QueryWindowBox(connection, *parent)) {
      throw Exception(kWindowCreationError);
    }
    host.reset(QWindow::fromWinId(*parent));
    if (!host || !WatchWindowStructure(connection, *parent)) throw Exception(kWindowCreationError);
    widget->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    widget->setAttribute(Qt::WA_NativeWindow);
    widget->winId();
    widget->windowHandle()->setParent(host.get());
    hooks_->WatchHost(*parent, static_cast<xcb_window_t>(widget->winId()), &events);
  } else {
    widget->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint);
  }
  // Without a window manager nothing else would size or place it.
  widget->setGeometry(request.left, request.top, request.width, request.height);
  SaverWidget& shown = *widget;
  // Made before the window shows, so that a close signal from then on is a close request.
  auto window = std::make_unique<QtSaverWindow>(*this, std::move(widget), std::move(host));
  shown.show();
  if (!request.child) {
    shown.raise();
    shown.activateWindow();
  }
  saver_ = &shown;
  saver_full_screen_ = !request.child;
  hooks_->SetSaver(saver_);
  ApplyCursorAndGrab();
  shown.StartTimer(request.tick_milliseconds);
  return window;
}

void QtPlatform::SaverWindowGone(SaverWidget* widget) {
  if (saver_ != widget) return;
  saver_ = nullptr;
  if (hooks_) {
    hooks_->SetSaver(nullptr);
    hooks_->ForgetHostEvents();
  }
}

std::unique_ptr<SetupDialogWindow> QtPlatform::CreateSetupDialog(const DialogLayout& layout,
                                                                 SetupDialogEvents& events) {
  App();
  auto window = std::make_unique<QtSetupDialog>(*this, layout, events);
  dialog_ = window->widget();
  return window;
}

void QtPlatform::DialogGone(QWidget* widget) {
  if (dialog_ == widget) dialog_ = nullptr;
}

bool QtPlatform::CreateHeldMutex(const char* name) {
  // A named mutex without a prefix belongs to the session: here the user on this X display.
  const posix::ProcessLock lock = posix::TakeProcessLock(name, std::getenv("DISPLAY"));
  if (lock.outcome == posix::LockOutcome::kHeldElsewhere) return false;
  // Unavailable (no private folder, something planted at its place): the preview runs without
  // it, as it would where the mutex cannot be made. Two previews at once do no harm; being kept
  // from running by whoever spoilt the folder would.
  if (lock.outcome == posix::LockOutcome::kTaken) {
    if (lock_fd_ >= 0) ::close(lock_fd_);
    lock_fd_ = lock.fd;
  }
  return true;
}

std::unique_ptr<RegistryKey> QtPlatform::OpenUsersKey(std::string_view path) {
  return posix::OpenUsersKeyIn(posix::RegistryFilePath(), path);
}

std::unique_ptr<SystemLibrary> QtPlatform::LoadSystemLibrary(const char* file_name) {
  return posix::LoadSharedLibrary(ExecutablePath().parent_path(), file_name);
}

std::unique_ptr<PasswordCheck> QtPlatform::LoadPasswordCheck(const char* file_name,
                                                             const char* entry) {
  const std::filesystem::path program = ExecutablePath();
  return posix::StartPasswordCheck(program, program.parent_path(), file_name, entry,
                                   [](std::span<const int> descriptors) {
                                     // The saver goes on meanwhile. A close request would wait
                                     // for an answer that may never come: a signal ends the
                                     // program instead, and the check's process with it, as
                                     // while a message box is up.
                                     const posix::SignalsEndTheProgram signals_end;
                                     RunEventsUntilReadable(descriptors);
                                   });
}

std::filesystem::path QtPlatform::ExecutablePath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) path = std::filesystem::absolute(program_, error);
  return path;
}

}  // namespace marulex::qt
