// The draw-only programs' command line. marulex-hack's is XScreenSaver's hack protocol: it says
// where to draw (the window the daemon names, a window given by id, or a window of the program's
// own) and what: the scene setting and the ball count, with the same values as the settings file
// gives the saver. marulex-wayland takes the same options but those that say where to draw.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "settings/settings_file.h"

namespace marulex {

struct HackOptions {
  enum class Target {
    kOwnWindow,  // -window, or no option: an ordinary window of the program's own
    kRoot,       // -root without $XSCREENSAVER_WINDOW: the screen's root window
    kWindow,     // -window-id, or -root with $XSCREENSAVER_WINDOW: the window `window`
  };
  Target target = Target::kOwnWindow;
  std::uint32_t window = 0;
  SceneSetting scene = kDefaultSceneSetting;
  std::int32_t ball_count = kDefaultBallCount;  // 1 to 9999
  bool help = false;                            // -h, --help: print the usage and draw nothing
  bool version = false;                         // --version: print the version, draw nothing

  friend bool operator==(const HackOptions&, const HackOptions&) = default;
};

// `arguments` excludes argument 0. `xscreensaver_window` is the value of $XSCREENSAVER_WINDOW,
// nullopt when it is not set; it is read only for -root. Options take one dash or two. A later
// option overrides an earlier one, except that -window-id always wins over -root and -window:
// the settings window appends it to a command that already says -root. Options are read in
// order, and -h or -version ends the reading, so whatever stands before it has been checked.
// The result is the options or a one-line description of the first problem, naming it.
std::variant<HackOptions, std::string> ParseHackCommandLine(
    std::span<const std::string> arguments, std::optional<std::string_view> xscreensaver_window);

// marulex-wayland's command line: the same options and rules without those that say where to draw
// (it covers every output), which it refuses as unknown. The target is always kOwnWindow.
std::variant<HackOptions, std::string> ParseWaylandCommandLine(
    std::span<const std::string> arguments);

// An X window id as XScreenSaver writes it (0x600000C) or in decimal; nullopt for anything else,
// for 0 and for values that do not fit in 32 bits.
std::optional<std::uint32_t> ReadWindowId(std::string_view text);

inline constexpr char kHackUsage[] =
    "usage: marulex-hack [-root | -window | -window-id ID] [-scene SCENE] [-balls N]\n"
    "\n"
    "Plays the Marulex scenes as an XScreenSaver display mode.\n"
    "\n"
    "  -root           draw into the window in $XSCREENSAVER_WINDOW, or into the root\n"
    "                  window when that is not set\n"
    "  -window-id ID   draw into the window ID, hexadecimal (0x...) or decimal\n"
    "  -window         open a window of its own (also when no option is given)\n"
    "  -scene SCENE    random, bound-balls, corinth or turn-balls (default random:\n"
    "                  a new pick at each start)\n"
    "  -balls N        the number of balls, 1 to 9999 (default 180)\n"
    "  -h, --help      show this text\n"
    "  --version       show the version\n"
    "\n"
    "Options may also be written with two dashes (--root). It ends on SIGTERM, SIGINT or\n"
    "SIGHUP, when the window it draws into goes away, or when its own window is closed.\n";

}  // namespace marulex
