#include "platform/posix/signal_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

#include "platform/posix/end_signals.h"

namespace marulex::posix {

namespace {

// One pipe and one choice for the process: signal handlers cannot be told which object to reach.
int pipe_ends[2] = {-1, -1};
// True while a window takes the signals and no message box is up. Changed on the window's
// thread only, read by the handler.
std::atomic<bool> to_window{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");
int windows = 0;
int boxes = 0;

void Choose() {
  to_window = windows > 0 && boxes == 0;
}

extern "C" void OnCloseSignal(int) {
  if (!to_window) _exit(0);
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a request; losing this one changes nothing.
  [[maybe_unused]] const ssize_t written = ::write(pipe_ends[1], &byte, 1);
  errno = saved;
}

}  // namespace

void InstallCloseSignals() {
  if (pipe_ends[0] >= 0) return;
  if (::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action = {};
  action.sa_handler = OnCloseSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal_number : kEndSignals)
    ::sigaction(signal_number, &action, nullptr);
}

CloseSignalPipe::CloseSignalPipe() {
  InstallCloseSignals();
  if (pipe_ends[0] < 0) return;
  ++windows;
  Choose();
}

CloseSignalPipe::~CloseSignalPipe() {
  if (pipe_ends[0] < 0) return;
  --windows;
  Choose();
}

int CloseSignalPipe::ReadEnd() const {
  return pipe_ends[0];
}

bool CloseSignalPipe::Drain() {
  std::array<char, 64> bytes;
  bool any = false;
  while (::read(pipe_ends[0], bytes.data(), bytes.size()) > 0)
    any = true;
  if (!any) return false;
  if (!to_window) _exit(0);
  return true;
}

SignalsEndTheProgram::SignalsEndTheProgram() {
  ++boxes;
  Choose();
}

SignalsEndTheProgram::~SignalsEndTheProgram() {
  --boxes;
  Choose();
}

}  // namespace marulex::posix
