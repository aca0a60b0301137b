// The close signals as a Qt window meets them: while one of these exists, each SIGTERM, SIGINT or
// SIGHUP calls `on_signal` from Qt's event loop (unless a message box is up; see
// platform/posix/signal_pipe.h).
#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

#include "platform/posix/signal_pipe.h"

namespace marulex::qt {

class CloseSignals {
 public:
  explicit CloseSignals(std::function<void()> on_signal);
  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;

 private:
  std::function<void()> on_signal_;
  posix::CloseSignalPipe pipe_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace marulex::qt
