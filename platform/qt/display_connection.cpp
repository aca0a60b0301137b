/*
 * Opens an xcb connection to $DISPLAY, turning an unset variable or a failed connect into an
 * Exception naming the cause.
 */
#include "platform/qt/display_connection.h"

#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace marulex::qt {

DisplayConnection ConnectToDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') {
    throw Exception("Cannot open a display: DISPLAY is not set");
  }
  // The unique_ptr owns even a failed connection, so it is still disconnected when the throw
  // unwinds.
  DisplayConnection connection(xcb_connect(nullptr, nullptr));
  if (xcb_connection_has_error(connection.get()) != 0) {
    throw Exception(std::string("Cannot open display \"") + display + "\"");
  }
  return connection;
}

}  // namespace marulex::qt
