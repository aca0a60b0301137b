// The application-wide hooks: the window manager's close request on the saver window, and the X
// events of the preview's host window.
#pragma once

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QObject>

#include "platform/platform.h"

namespace marulex::qt {

class SaverWidget;

class EventHooks final : public QObject, public QAbstractNativeEventFilter {
 public:
  void SetSaver(SaverWidget* saver) { saver_ = saver; }

  void WatchHost(xcb_window_t host, xcb_window_t own, SaverWindowEvents* events);
  // The preview window is gone; errors about the dead windows are still kept quiet.
  void ForgetHostEvents() { host_events_ = nullptr; }

  bool eventFilter(QObject* watched, QEvent* event) override;
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override;

 private:
  void HostGone();

  SaverWidget* saver_ = nullptr;
  xcb_window_t host_ = XCB_WINDOW_NONE;
  xcb_window_t own_ = XCB_WINDOW_NONE;
  SaverWindowEvents* host_events_ = nullptr;
  bool host_gone_ = false;
};

}  // namespace marulex::qt
