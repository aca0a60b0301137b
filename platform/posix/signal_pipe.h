// SIGTERM, SIGINT and SIGHUP, from the first moment of the program to its last. While a window
// takes them as close requests and no message box is up, the handler only writes a byte into a
// pipe, and the event loop (a message box's own as well) turns it into the window's close request
// on the window's thread. At every other moment (before the window exists, while a message box is
// up, after the window is gone) a signal ends the program at once with status 0.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace marulex::qt {

// Takes the three signals for the program; the first thing main() does.
void InstallCloseSignals();

// While one exists, each signal calls `on_signal` from the event loop (several that arrive
// before the loop comes round ask once); unless a message box is up.
class SignalPipe {
 public:
  explicit SignalPipe(std::function<void()> on_signal);
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

 private:
  void Drain();

  std::function<void()> on_signal_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

// While one exists (a message box is up), a signal ends the program with 0: the box goes, and
// nothing the window would do next is wanted.
class SignalsEndTheProgram {
 public:
  SignalsEndTheProgram();
  ~SignalsEndTheProgram();
  SignalsEndTheProgram(const SignalsEndTheProgram&) = delete;
  SignalsEndTheProgram& operator=(const SignalsEndTheProgram&) = delete;
};

}  // namespace marulex::qt
