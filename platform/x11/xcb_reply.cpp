#include "platform/x11/xcb_reply.h"

namespace marulex::x11 {

void RoundTrip(xcb_connection_t* connection) {
  // The cheapest request with a reply: the server answers it after all that came before.
  Owned(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

}  // namespace marulex::x11
