// The signals that ask a program to end: SIGTERM (a host or daemon stopping it), SIGINT and SIGHUP.
#pragma once

#include <signal.h>

#include <array>

namespace marulex::posix {

inline constexpr std::array<int, 3> kEndSignals = {SIGTERM, SIGINT, SIGHUP};

// While one exists, the end signals are held back on this thread; one that came meanwhile is
// taken when it goes. For the few steps that must not be cut off halfway, such as making memory
// that would outlive the process until it is marked for removal.
class EndSignalsHeld {
 public:
  EndSignalsHeld();
  ~EndSignalsHeld();
  EndSignalsHeld(const EndSignalsHeld&) = delete;
  EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace marulex::posix
