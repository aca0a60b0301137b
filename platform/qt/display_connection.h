// The one check that an X display can be reached, and a connection to it.
#pragma once

#include <xcb/xcb.h>

#include <memory>

namespace marulex::qt {

struct Disconnect {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using DisplayConnection = std::unique_ptr<xcb_connection_t, Disconnect>;

// A connection to the display named by $DISPLAY; throws Exception saying in the program's words
// why there is none.
DisplayConnection ConnectToDisplay();

}  // namespace marulex::qt
