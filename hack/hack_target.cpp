/*
 * Finds or makes the window that marulex-hack draws into and subscribes to its structure and
 * exposure events. OpenTarget takes the window from the options: a new top-level window, the
 * screen's root or a given id. Watch then subscribes to the events and copies the current size
 * into the HackTarget. Only the own window gets a title, a class and the delete-window protocol,
 * whose atoms Handle later matches against a client message. A window that cannot be watched
 * becomes a one-line message naming its id in hex.
 */
#include "hack/hack_target.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/x11/xcb_reply.h"

namespace marulex::hack {

namespace {

// Structure notify brings size changes and destruction, and exposure brings the areas to draw
// again.
constexpr std::uint32_t kWatchedEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE;
// The own window's size, which OwnWindow limits to the screen's size in each dimension.
constexpr std::int32_t kOwnWidth = 640;
constexpr std::int32_t kOwnHeight = 480;
constexpr char kTitle[] = "Marulex";
// WM_CLASS: instance and class, each ending in a zero byte.
constexpr char kClass[] = "marulex-hack\0Marulex-hack";

using x11::Owned;

// Interns with only_if_exists 0, so the server creates the atom if it is absent. A failed reply
// gives XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const auto reply = Owned(xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
      nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string WindowName(xcb_window_t window) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%X", window);
  return text;
}

// Asks for the watched events on `window` and reads its size; false when there is no such window.
bool Watch(xcb_connection_t* connection, HackTarget& target) {
  // The checked request, together with xcb_request_check, makes a bad window id show up here as an
  // error rather than as an event later during play.
  if (Owned(xcb_request_check(
          connection, xcb_change_window_attributes_checked(connection, target.window,
                                                           XCB_CW_EVENT_MASK, &kWatchedEvents)))) {
    return false;
  }
  // Asked after the events, so that no size change between the two goes unseen.
  const auto geometry = Owned(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, target.window), nullptr));
  if (!geometry) return false;
  target.width = geometry->width;
  target.height = geometry->height;
  return true;
}

HackTarget OwnWindow(xcb_connection_t* connection, xcb_screen_t* screen) {
  HackTarget target;
  target.own = true;
  target.window = xcb_generate_id(connection);
  // Values go in the order of their mask bits: BACK_PIXEL before EVENT_MASK.
  const std::uint32_t values[] = {screen->black_pixel, kWatchedEvents};
  xcb_create_window(
      connection, XCB_COPY_FROM_PARENT, target.window, screen->root, 0, 0,
      static_cast<std::uint16_t>(std::min<std::int32_t>(kOwnWidth, screen->width_in_pixels)),
      static_cast<std::uint16_t>(std::min<std::int32_t>(kOwnHeight, screen->height_in_pixels)), 0,
      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
      values);
  // The title's length leaves out its trailing zero, while WM_CLASS below keeps its own, since
  // both of its strings end in one.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, target.window, XCB_ATOM_WM_NAME,
                      XCB_ATOM_STRING, 8, sizeof kTitle - 1, kTitle);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, target.window,
                      Atom(connection, "_NET_WM_NAME"), Atom(connection, "UTF8_STRING"), 8,
                      sizeof kTitle - 1, kTitle);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, target.window, XCB_ATOM_WM_CLASS,
                      XCB_ATOM_STRING, 8, sizeof kClass, kClass);
  // Kept in the target so that Handle can recognise the window manager's delete request for this
  // window.
  target.wm_protocols = Atom(connection, "WM_PROTOCOLS");
  target.wm_delete_window = Atom(connection, "WM_DELETE_WINDOW");
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, target.window, target.wm_protocols,
                      XCB_ATOM_ATOM, 32, 1, &target.wm_delete_window);
  // Mapping is queued like the requests above, and the round trip in Watch sends it.
  xcb_map_window(connection, target.window);
  return target;
}

}  // namespace

std::variant<HackTarget, std::string> OpenTarget(xcb_connection_t* connection, xcb_screen_t* screen,
                                                 const HackOptions& options) {
  HackTarget target;
  switch (options.target) {
    case HackOptions::Target::kOwnWindow:
      target = OwnWindow(connection, screen);
      break;
    case HackOptions::Target::kRoot:
      target.window = screen->root;
      break;
    case HackOptions::Target::kWindow:
      target.window = options.window;
      break;
  }
  // For the own window, Watch sets the same event mask again, which also confirms the id and reads
  // the initial size.
  if (!Watch(connection, target)) return "there is no window " + WindowName(target.window);
  return target;
}

}  // namespace marulex::hack
