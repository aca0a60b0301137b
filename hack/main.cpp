// marulex-hack: the scenes as an XScreenSaver display mode, speaking XScreenSaver's hack protocol.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hack/hack_run.h"
#include "marulex_version.h"
#include "player/command_line.h"

int main(int argc, char** argv) {
  // Runs before parsing, so a SIGTERM during start-up already takes its default action.
  marulex::hack::TakeEndSignals();
  // Drops argv[0] when it is present; an argc of 0 gives an empty list.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // When set, the daemon's window id is handed to the parser as the window given from outside.
  const char* daemon_window = std::getenv("XSCREENSAVER_WINDOW");
  const auto parsed = marulex::ParseHackCommandLine(
      arguments,
      daemon_window != nullptr ? std::optional<std::string_view>(daemon_window) : std::nullopt);
  // A parse problem is printed with a pointer to --help and ends with status 1.
  if (const auto* problem = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "marulex-hack: %s; see marulex-hack --help\n", problem->c_str());
    return 1;
  }
  const auto& options = std::get<marulex::HackOptions>(parsed);
  if (options.help) {
    std::fputs(marulex::kHackUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::puts("marulex-hack " MARULEX_VERSION);
    return 0;
  }
  return marulex::hack::RunHack(options);
}
