// The saver window as the program holds it: Qt's widget, the foreign host window a preview lives
// in, and the close signals that become close requests while it exists.
#pragma once

#include <QWindow>
#include <memory>
#include <span>

#include "platform/platform.h"
#include "platform/qt/close_signals.h"
#include "platform/qt/saver_widget.h"

namespace marulex::qt {

class QtPlatform;

class QtSaverWindow final : public SaverWindow {
 public:
  QtSaverWindow(QtPlatform& platform, std::unique_ptr<SaverWidget> widget,
                std::unique_ptr<QWindow> host);
  ~QtSaverWindow() override;
  QtSaverWindow(const QtSaverWindow&) = delete;
  QtSaverWindow& operator=(const QtSaverWindow&) = delete;

  WindowHandle Handle() const override { return widget_->winId(); }
  void Present(std::span<const Rect> rectangles) override { widget_->Present(rectangles); }
  void WaitForPresent() override { widget_->WaitForPresent(); }

 private:
  QtPlatform& platform_;
  std::unique_ptr<QWindow> host_;
  std::unique_ptr<SaverWidget> widget_;
  CloseSignals signals_;
};

}  // namespace marulex::qt
