#include "platform/qt/event_loop_wait.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <memory>
#include <vector>

namespace marulex::qt {

void RunEventsUntilReadable(std::span<const int> descriptors) {
  QEventLoop loop;
  std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
  for (const int descriptor : descriptors) {
    auto notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    notifiers.push_back(std::move(notifier));
  }
  // The application's exit ends every loop that runs, this one too, and any started after it.
  loop.exec();
}

}  // namespace marulex::qt
