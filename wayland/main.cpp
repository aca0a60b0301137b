// marulex-wayland: the scenes full screen on every output of a Wayland compositor, started by an
// idle daemon and ended by the first input.
#include <cstdio>
#include <string>
#include <vector>

#include "marulex_version.h"
#include "player/command_line.h"
#include "wayland/wayland_session.h"

namespace {

constexpr char kUsage[] =
    "usage: marulex-wayland [-scene SCENE] [-balls N]\n"
    "\n"
    "Plays the Marulex scenes full screen on every output of a Wayland compositor,\n"
    "until a key, a pointer button, a pointer movement or a touch ends it.\n"
    "\n"
    "  -scene SCENE    random, bound-balls, corinth or turn-balls (default random:\n"
    "                  a new pick at each start)\n"
    "  -balls N        the number of balls, 1 to 9999 (default 180)\n"
    "  -h, --help      show this text\n"
    "  --version       show the program's version\n"
    "\n"
    "Options may also be written with two dashes (--scene). SIGTERM, SIGINT and SIGHUP\n"
    "end it too. Start it from an idle daemon, for example:\n"
    "  swayidle timeout 300 marulex-wayland\n";

}  // namespace

int main(int argc, char** argv) {
  // Held back from the start: a signal that comes earlier is handled at the first wait.
  const sigset_t wait_mask = marulex::wayland::TakeEndSignals();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto parsed = marulex::ParseWaylandCommandLine(arguments);
  if (const auto* problem = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "marulex-wayland: %s; see marulex-wayland --help\n", problem->c_str());
    return 1;
  }
  const auto& options = std::get<marulex::HackOptions>(parsed);
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::puts("marulex-wayland " MARULEX_VERSION);
    return 0;
  }
  return marulex::wayland::RunWayland(options, wait_mask);
}
