// What the end-to-end tests need of an X client besides the program itself:
//   test-host window WxH [X Y]  makes and maps a window, prints its id, destroys the window on
//                              SIGUSR1 (then prints "destroyed") and exits 0 on SIGTERM
//   test-host dock WxH X Y      the same as a panel: a dock kept above other windows
//   test-host close ID         sends ID the window manager's close request (WM_DELETE_WINDOW)
//   test-host activate ID      publishes ID as the active window (_NET_ACTIVE_WINDOW on the root)
//   test-host move X Y         warps the pointer to (X, Y) on the root and waits until it is there
//                              (a core request: done when the reply comes)
//   test-host cursor           prints "visible" or "blank": whether the cursor shown has any pixel
//   test-host sync ID SECONDS  pings ID (_NET_WM_PING) three times, each after the answer to the
//                              one before; exits 0 once all are answered, 1 when the window goes
//                              or SECONDS pass first (see Sync)
//   test-host grab             grabs the server, prints "grabbed" once the grab holds, and keeps
//                              it until ended by a signal: meanwhile the server reads no other
//                              client's requests
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/e2e/linux/cursor_probe.h"

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  xcb_atom_t atom = XCB_ATOM_NONE;
  if (reply != nullptr) atom = reply->atom;
  std::free(reply);
  return atom;
}

int Window(xcb_connection_t* c, xcb_screen_t* screen, const char* size, int x, int y, bool dock) {
  unsigned width = 0;
  unsigned height = 0;
  if (std::sscanf(size, "%ux%u", &width, &height) != 2) return 2;
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGUSR1);
  sigaddset(&signals, SIGTERM);
  sigprocmask(SIG_BLOCK, &signals, nullptr);

  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t values[] = {screen->white_pixel};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL, values);
  static constexpr char kTitle[] = "marulex test host";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      sizeof kTitle - 1, kTitle);
  if (dock) {
    // Told before mapping: a window manager reads them when it takes the window on.
    const xcb_atom_t type = Atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Atom(c, "_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &type);
    const xcb_atom_t above = Atom(c, "_NET_WM_STATE_ABOVE");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM,
                        32, 1, &above);
  }
  xcb_map_window(c, window);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // mapped by now
  std::printf("%u\n", window);
  std::fflush(stdout);
  for (;;) {
    int received = 0;
    if (sigwait(&signals, &received) != 0) return 1;
    if (received == SIGTERM) return 0;
    xcb_destroy_window(c, window);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("destroyed\n");
    std::fflush(stdout);
  }
}

int Close(xcb_connection_t* c, xcb_window_t window) {
  xcb_client_message_event_t message = {};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = Atom(c, "WM_PROTOCOLS");
  message.data.data32[0] = Atom(c, "WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return 0;
}

int Activate(xcb_connection_t* c, xcb_screen_t* screen, xcb_window_t window) {
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, Atom(c, "_NET_ACTIVE_WINDOW"),
                      XCB_ATOM_WINDOW, 32, 1, &window);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return 0;
}

int Move(xcb_connection_t* c, xcb_screen_t* screen, int x, int y) {
  xcb_warp_pointer(c, XCB_WINDOW_NONE, screen->root, 0, 0, 0, 0, static_cast<std::int16_t>(x),
                   static_cast<std::int16_t>(y));
  xcb_query_pointer_reply_t* at =
      xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr);
  const bool there = at != nullptr && at->root_x == x && at->root_y == y;
  std::free(at);
  return there ? 0 : 1;
}

// Whether the ping with this token came back from `window`, or the window went; false when time
// ran out. The answer goes to the root window, where this client listens for it.
enum class Answer { kAnswered, kGone, kLate };

Answer AwaitPing(xcb_connection_t* c, xcb_window_t window, xcb_atom_t ping, std::uint32_t token,
                 std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      const std::uint8_t kind = event->response_type & 0x7F;
      Answer answer = Answer::kLate;
      if (kind == XCB_CLIENT_MESSAGE) {
        const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (message->format == 32 && message->data.data32[0] == ping &&
            message->data.data32[1] == token && message->data.data32[2] == window) {
          answer = Answer::kAnswered;
        }
      } else if (kind == XCB_DESTROY_NOTIFY) {
        if (reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == window) {
          answer = Answer::kGone;
        }
      } else if (kind == 0) {
        answer = Answer::kGone;  // the window was gone before we asked
      }
      std::free(event);
      if (answer != Answer::kLate) return answer;
    }
    if (xcb_connection_has_error(c) != 0) return Answer::kGone;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Answer::kLate;
    pollfd connection = {xcb_get_file_descriptor(c), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left.count()));
  }
}

// The program handles X events in batches: a batch's input reaches the program's handlers after
// the batch's ping is answered, and what the handlers ask for (the end of the loop) happens after
// that. So the first answer says the events sent before it were read, the second that they were
// handled, and the third that the program still runs its loop afterwards.
int Sync(xcb_connection_t* c, xcb_screen_t* screen, xcb_window_t window, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  const std::uint32_t root_events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &root_events);
  const std::uint32_t window_events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &window_events);
  const xcb_atom_t ping = Atom(c, "_NET_WM_PING");
  for (std::uint32_t round = 1; round <= 3; ++round) {
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom(c, "WM_PROTOCOLS");
    message.data.data32[0] = ping;
    message.data.data32[1] = (static_cast<std::uint32_t>(getpid()) << 2) | round;
    message.data.data32[2] = window;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    const Answer answer = AwaitPing(c, window, ping, message.data.data32[1], deadline);
    if (answer == Answer::kGone) {
      std::fprintf(stderr, "window %u is gone\n", window);
      return 1;
    }
    if (answer == Answer::kLate) {
      std::fprintf(stderr, "window %u did not answer ping %u in %d s\n", window, round, seconds);
      return 1;
    }
  }
  return 0;
}

// Holds the server for this client alone, as a client busy with the whole screen does.
int Grab(xcb_connection_t* c) {
  xcb_grab_server(c);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  std::printf("grabbed\n");
  std::fflush(stdout);
  for (;;)
    pause();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string command = argv[1];
  if (command == "cursor") {
    const char* seen = marulex::testing::CursorSeen();
    std::printf("%s\n", seen);
    return std::strcmp(seen, "unknown") == 0 ? 1 : 0;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) return 1;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  int status = 2;
  if (command == "window" && argc >= 3) {
    status = Window(c, screen, argv[2], argc >= 5 ? std::atoi(argv[3]) : 0,
                    argc >= 5 ? std::atoi(argv[4]) : 0, false);
  } else if (command == "dock" && argc == 5) {
    status = Window(c, screen, argv[2], std::atoi(argv[3]), std::atoi(argv[4]), true);
  } else if (command == "close" && argc == 3) {
    status = Close(c, static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0)));
  } else if (command == "move" && argc == 4) {
    status = Move(c, screen, std::atoi(argv[2]), std::atoi(argv[3]));
  } else if (command == "sync" && argc == 4) {
    status = Sync(c, screen, static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0)),
                  std::atoi(argv[3]));
  } else if (command == "grab" && argc == 2) {
    status = Grab(c);
  } else if (command == "activate" && argc == 3) {
    status = Activate(c, screen, static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0)));
  }
  xcb_disconnect(c);
  return status;
}
