// marulex-hack's life on the X server: it opens the display and the window it draws into, plays
// the animation there on a 24 ms tick, repaints what the server asks for, sets the scene up anew
// when the window takes another size, and ends when the window goes.
#pragma once

#include <signal.h>

#include "hack/hack_command_line.h"

namespace marulex::hack {

// SIGTERM, SIGINT and SIGHUP end the program by their default action, so that the daemon logs
// a normal end. They are held back (blocked) from here on and let through only while the program
// waits for the next tick or an X event, never halfway through setting up shared memory or
// putting a frame. Returns the signal mask to wait with.
sigset_t BlockEndSignals();

// Runs until the window goes away (0), or says on stderr why it cannot draw (1). An end signal
// ends the process from within.
int RunHack(const HackOptions& options, const sigset_t& wait_mask);

}  // namespace marulex::hack
