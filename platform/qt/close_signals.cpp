/*
 * Ties the close-signal pipe to Qt's event loop: its read notifier drains the pipe and calls the
 * callback when a request came.
 */
#include "platform/qt/close_signals.h"

namespace marulex::qt {

CloseSignals::CloseSignals(std::function<void()> on_signal) : on_signal_(std::move(on_signal)) {
  // Without a pipe no notifier exists, so the callback never runs.
  if (pipe_.ReadEnd() < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(pipe_.ReadEnd(), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    if (pipe_.Drain()) on_signal_();
  });
}

}  // namespace marulex::qt
