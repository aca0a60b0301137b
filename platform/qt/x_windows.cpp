/*
 * Answers the platform's window questions with X requests on the caller's connection. Each query
 * waits for its reply and gives nullopt or 0 when none comes. Mapping, unmapping and event-mask
 * changes are sent checked, so their errors come back to the call instead of the connection's
 * event queue. DefaultRoot picks the root that the display name selects, and QueryRootBox and
 * ActiveWindow build on it.
 */
#include "platform/qt/x_windows.h"

#include <cstring>

#include "platform/x11/xcb_reply.h"

namespace marulex::qt {

namespace {

using x11::Owned;

// True when the server reported no error for the checked request; xcb_request_check waits for that
// answer.
bool Succeeded(xcb_connection_t* connection, xcb_void_cookie_t cookie) {
  return !Owned(xcb_request_check(connection, cookie));
}

// The root of the X screen that $DISPLAY names, as for the connection Qt and we make from it;
// the first one when the name gives none that exists.
xcb_window_t DefaultRoot(xcb_connection_t* connection) {
  int wanted = 0;
  char* host = nullptr;
  int display = 0;
  // With a null name, xcb_parse_display reads $DISPLAY; when that fails, screen 0 is wanted. The
  // host string it hands back is freed whatever the result.
  if (xcb_parse_display(nullptr, &host, &display, &wanted) == 0) wanted = 0;
  std::free(host);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // A setup that lists no screens has no root.
  if (screens.rem <= 0) return XCB_WINDOW_NONE;
  const xcb_window_t first = screens.data->root;
  // Counts screens from 0: for a display name ":0.1" wanted is 1 and the second root is returned,
  // while a number past the last screen falls back to the first.
  for (int index = 0; screens.rem > 0; ++index, xcb_screen_next(&screens)) {
    if (index == wanted) return screens.data->root;
  }
  return first;
}

}  // namespace

std::optional<xcb_window_t> XWindowFromHandle(WindowHandle handle) {
  // For example 0x1FFFFFFF passes and 0x20000000 is refused.
  if (handle == 0 || handle > 0x1FFFFFFFu) return std::nullopt;
  return static_cast<xcb_window_t>(handle);
}

std::optional<WindowBox> QueryWindowBox(xcb_connection_t* connection, xcb_window_t window) {
  const auto geometry =
      Owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
  if (!geometry) return std::nullopt;
  // The geometry's position is relative to the parent, so the window's inside origin (0,0) is
  // translated into the root's coordinates instead.
  const auto origin = Owned(xcb_translate_coordinates_reply(
      connection, xcb_translate_coordinates(connection, window, geometry->root, 0, 0), nullptr));
  if (!origin) return std::nullopt;
  WindowBox box;
  box.left = origin->dst_x;
  box.top = origin->dst_y;
  // Right and bottom lie just past the window: a 640x480 window at (10,20) gives right 650 and
  // bottom 500.
  box.right = box.left + geometry->width;
  box.bottom = box.top + geometry->height;
  return box;
}

std::optional<WindowBox> QueryRootBox(xcb_connection_t* connection) {
  const xcb_window_t root = DefaultRoot(connection);
  if (root == XCB_WINDOW_NONE) return std::nullopt;
  // Asked now, not taken from the connection's set-up: the monitors may have changed the root's
  // size since.
  return QueryWindowBox(connection, root);
}

void SetWindowMapped(xcb_connection_t* connection, xcb_window_t window, bool mapped) {
  // Checked, so that a window that is gone costs no error report.
  Succeeded(connection, mapped ? xcb_map_window_checked(connection, window)
                               : xcb_unmap_window_checked(connection, window));
}

bool WatchWindowStructure(xcb_connection_t* connection, xcb_window_t window) {
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  return Succeeded(connection, xcb_change_window_attributes_checked(connection, window,
                                                                    XCB_CW_EVENT_MASK, &mask));
}

WindowHandle ActiveWindow(xcb_connection_t* connection) {
  const xcb_window_t root = DefaultRoot(connection);
  static constexpr char kActive[] = "_NET_ACTIVE_WINDOW";
  // The atom is only looked up, not created, so a server where no client ever made it answers None
  // and the property is skipped.
  const auto atom = Owned(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, std::strlen(kActive), kActive), nullptr));
  if (root != XCB_WINDOW_NONE && atom && atom->atom != XCB_ATOM_NONE) {
    const auto property = Owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    // The property must hold at least one 32-bit item of type WINDOW; anything else falls through
    // to the input focus.
    if (property && property->type == XCB_ATOM_WINDOW &&
        xcb_get_property_value_length(property.get()) >= 4) {
      xcb_window_t active = 0;
      std::memcpy(&active, xcb_get_property_value(property.get()), sizeof active);
      return active;
    }
  }
  const auto focus =
      Owned(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  // None (0) and PointerRoot (1) name no window.
  if (!focus || focus->focus <= XCB_INPUT_FOCUS_POINTER_ROOT) return 0;
  return focus->focus;
}

}  // namespace marulex::qt
