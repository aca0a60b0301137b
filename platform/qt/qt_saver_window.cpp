#include "platform/qt/qt_saver_window.h"

#include "platform/qt/qt_platform.h"

namespace marulex::qt {

QtSaverWindow::QtSaverWindow(QtPlatform& platform, std::unique_ptr<SaverWidget> widget,
                             std::unique_ptr<QWindow> host)
    : platform_(platform),
      host_(std::move(host)),
      widget_(std::move(widget)),
      signals_([this] { widget_->events().CloseRequested(); }) {}

QtSaverWindow::~QtSaverWindow() {
  platform_.SaverWindowGone(widget_.get());
  // The widget's window is a child of the host's: it goes first.
  widget_.reset();
  host_.reset();
}

}  // namespace marulex::qt
