/*
 * Connects to the X display, steps to the screen that the display name selects, opens the target
 * window and plays the scene in a HackScreen until the play ends. Each failure before play prints
 * one line on stderr and returns 1. After play, the exit status and any message come from the
 * screen.
 */
#include "hack/hack_run.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "hack/hack_screen.h"
#include "hack/hack_target.h"
#include "platform/posix/end_signals.h"
#include "player/player.h"
#include "scene/atlas.h"

namespace marulex::hack {

namespace {

// Every message gets the program's prefix and a newline, so callers pass bare text.
void Say(const std::string& text) {
  std::fprintf(stderr, "marulex-hack: %s\n", text.c_str());
}

}  // namespace

void TakeEndSignals() {
  sigset_t end_signals;
  sigemptyset(&end_signals);
  for (const int signal_number : posix::kEndSignals)
    sigaddset(&end_signals, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &end_signals, nullptr);
  ::signal(SIGTERM, SIG_DFL);
}

int RunHack(const HackOptions& options) {
  int screen_number = 0;
  // The unique_ptr below disconnects on every return, the error returns included. xcb_connect
  // returns a connection object even on failure, which is why an error check follows rather than a
  // null check.
  xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> closing(connection,
                                                                             &xcb_disconnect);
  if (xcb_connection_has_error(connection) != 0) {
    const char* display = std::getenv("DISPLAY");
    Say(std::string("cannot open display \"") + (display != nullptr ? display : "") + "\"");
    return 1;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // Steps once per screen number: screen_number 1 moves one screen on. A number past the last
  // screen leaves rem at 0.
  for (int i = 0; i < screen_number && screens.rem > 0; ++i)
    xcb_screen_next(&screens);
  if (screens.rem <= 0) {
    Say("the display has no screen " + std::to_string(screen_number));
    return 1;
  }

  auto target = OpenTarget(connection, screens.data, options);
  if (const auto* problem = std::get_if<std::string>(&target)) {
    Say(*problem);
    return 1;
  }
  const Surface atlas = LoadAtlas();
  HackScreen screen(connection, std::get<HackTarget>(target));
  const PlayEnd end = Play(screen, atlas, {options.scene, options.ball_count});
  // The message names the size the player tried to allocate, as in "a 1920x1080 window".
  if (end.reason == PlayEnd::kNoMemory) {
    Say("not enough memory for a " + std::to_string(end.size.width) + "x" +
        std::to_string(end.size.height) + " window");
    return 1;
  }
  // A window that simply went away leaves no problem text and status 0.
  if (!screen.Problem().empty()) Say(screen.Problem());
  return screen.Status();
}

}  // namespace marulex::hack
