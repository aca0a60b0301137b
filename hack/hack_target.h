// The window marulex-hack draws into: one it is given (the daemon's, the settings window's
// preview), the screen's root window, or an ordinary window of its own.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <variant>

#include "player/command_line.h"

namespace marulex::hack {

struct HackTarget {
  xcb_window_t window = XCB_WINDOW_NONE;
  std::int32_t width = 0;
  std::int32_t height = 0;
  // A window of the program's own: its close box ends the program.
  bool own = false;
  xcb_atom_t wm_protocols = XCB_ATOM_NONE;
  xcb_atom_t wm_delete_window = XCB_ATOM_NONE;
};

// The target window with its present size, its size changes, exposures and destruction asked
// for; or a one-line description of why there is none. `screen` is the connection's screen.
std::variant<HackTarget, std::string> OpenTarget(xcb_connection_t* connection, xcb_screen_t* screen,
                                                 const HackOptions& options);

}  // namespace marulex::hack
