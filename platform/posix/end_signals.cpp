/*
 * Blocks the end signals on this thread while an EndSignalsHeld lives, then restores the saved
 * mask, delivering any that arrived meanwhile.
 */
#include "platform/posix/end_signals.h"

#include <pthread.h>

namespace marulex::posix {

EndSignalsHeld::EndSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal_number : kEndSignals)
    sigaddset(&held, signal_number);
  pthread_sigmask(SIG_BLOCK, &held, &before_);
}

EndSignalsHeld::~EndSignalsHeld() {
  // Restoring the saved mask, rather than unblocking, leaves an outer hold still in force.
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace marulex::posix
