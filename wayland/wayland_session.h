// marulex-wayland's life on the compositor: it connects, binds what it needs, puts a full-screen
// surface on every output (and on every output that comes later; one that goes takes its
// surface along), plays each output's animation on a 24 ms tick, and ends on input, on an end
// signal, or when the compositor goes.
#pragma once

#include <signal.h>

#include "player/command_line.h"

namespace marulex::wayland {

// SIGTERM, SIGINT and SIGHUP end the program with status 0 once its surfaces are gone. They are
// held back (blocked) from here on and let through only while it waits for the compositor or the
// next tick. Returns the signal mask to wait with.
sigset_t TakeEndSignals();

// Runs until input or an end signal ends it (0), or says on stderr in one line why it cannot go
// on (1): no compositor, one without xdg-shell, a lost connection, too little memory.
int RunWayland(const HackOptions& options, const sigset_t& wait_mask);

}  // namespace marulex::wayland
