// SIGTERM, SIGINT and SIGHUP, from the first moment of the program to its last. While a window
// takes them as close requests and no message box is up, the handler only writes a byte into a
// pipe, and the program's event loop (a message box's own as well) reads it and turns it into the
// window's close request on the window's thread. At every other moment (before the window
// exists, while a message box is up or a password check runs, after the window is gone) a signal
// ends the program at once with status 0. Any event loop can watch the pipe: it is a plain
// descriptor.
#pragma once

namespace marulex::posix {

// Takes the three signals for the program; the first thing main() does.
void InstallCloseSignals();

// While one exists, the signals are a window's close requests (unless a message box is up).
class CloseSignalPipe {
 public:
  CloseSignalPipe();
  ~CloseSignalPipe();
  CloseSignalPipe(const CloseSignalPipe&) = delete;
  CloseSignalPipe& operator=(const CloseSignalPipe&) = delete;

  // The descriptor to watch for reading, or -1 when the pipe could not be made.
  int ReadEnd() const;
  // Empties the pipe once it is readable: true when a close request came (several that came
  // before ask once). A signal that came just before a message box went up ends the program here,
  // as one that comes while the box is up does.
  bool Drain();
};

// While one exists (a message box is up, or a password check runs), a signal ends the program
// with 0: the box or the check goes, and nothing the window would do next is wanted.
class SignalsEndTheProgram {
 public:
  SignalsEndTheProgram();
  ~SignalsEndTheProgram();
  SignalsEndTheProgram(const SignalsEndTheProgram&) = delete;
  SignalsEndTheProgram& operator=(const SignalsEndTheProgram&) = delete;
};

}  // namespace marulex::posix
