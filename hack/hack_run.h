// marulex-hack's life on the X server: it opens the display and the window it draws into and
// plays the scene there with the player, until the window goes.
#pragma once

#include "player/command_line.h"

namespace marulex::hack {

// SIGTERM ends the program by its default action at any moment, so that the daemon logs a normal
// end; SIGTERM, SIGINT and SIGHUP are let through, whatever mask the program was started with.
// The first thing main() does.
void TakeEndSignals();

// Runs until the window goes away (0), or says on stderr why it cannot draw (1).
int RunHack(const HackOptions& options);

}  // namespace marulex::hack
