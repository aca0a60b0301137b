#include "platform/qt/event_hooks.h"

#include <QEvent>
#include <QWindow>

#include "platform/qt/saver_widget.h"

namespace marulex::qt {

void EventHooks::WatchHost(xcb_window_t host, xcb_window_t own, SaverWindowEvents* events) {
  host_ = host;
  own_ = own;
  host_events_ = events;
  host_gone_ = false;
}

bool EventHooks::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Close || !event->spontaneous() || saver_ == nullptr) return false;
  if (watched != saver_ && watched != saver_->windowHandle()) return false;
  // WM_DELETE_WINDOW (the close box, Alt+F4) is the system's close command, which the
  // program's hook may drop; one it lets through is a close request like any other.
  event->ignore();
  SaverWindowEvents& events = saver_->events();
  if (!events.FilterSystemCommand(SystemCommand::kClose)) events.CloseRequested();
  return true;
}

bool EventHooks::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (host_ == XCB_WINDOW_NONE || type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const std::uint8_t kind = event->response_type & 0x7F;
  if (kind == 0) {
    const auto* error = static_cast<const xcb_generic_error_t*>(message);
    const bool lost_window = error->error_code == XCB_WINDOW || error->error_code == XCB_DRAWABLE;
    if (!lost_window) return false;
    if (error->resource_id == host_) {
      HostGone();
      return true;
    }
    // Qt still tidies up the preview window that went with its host.
    return host_gone_ && error->resource_id == own_;
  }
  if (kind == XCB_DESTROY_NOTIFY) {
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    if (destroyed->window == host_) HostGone();
  }
  return false;
}

void EventHooks::HostGone() {
  if (host_gone_) return;
  host_gone_ = true;
  if (host_events_ != nullptr) host_events_->HostWindowGone();
}

}  // namespace marulex::qt
