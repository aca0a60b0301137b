/*
 * Turns the draw-only programs' arguments into HackOptions, or into a one-line message that names
 * the first problem. ParseOptions reads the arguments once, in order. It strips one or two dashes,
 * and an option that takes a value consumes the next argument through the value lambda. -h and
 * -version return at once with whatever was set before them. The target is chosen only after the
 * loop: a window id first, then -root with a nonempty $XSCREENSAVER_WINDOW, then plain -root. The
 * Wayland entry point turns the window options off, so they fall through to "unknown option".
 */
#include "player/command_line.h"

#include "scene/scene_state.h"
#include "settings/ascii.h"

namespace marulex {

namespace {

constexpr std::int32_t kFewestBalls = 1;

std::optional<SceneSetting> ReadScene(std::string_view text) {
  for (const SceneSettingFacts& scene : kSceneSettings) {
    // The first entry of kSceneSettings whose name matches wins; case is ignored only for ASCII
    // letters.
    if (EqualIgnoringAsciiCase(text, scene.name)) return scene.setting;
  }
  return std::nullopt;
}

// "a, b, c or d"
std::string SceneNames() {
  std::string names;
  for (std::size_t i = 0; i < kSceneSettings.size(); ++i) {
    // With four names the separators run ", ", ", ", " or ". At i = 3, i + 1 equals the size, so
    // the last name gets " or "; a single name gets no separator.
    if (i > 0) names += i + 1 < kSceneSettings.size() ? ", " : " or ";
    names += kSceneSettings[i].name;
  }
  return names;
}

// As many as the scenes' ball table holds.
std::optional<std::int32_t> ReadBallCount(std::string_view text) {
  // The upper bound goes to ReadDigits, and the lower one is checked here, so "0" is refused.
  const auto value = ReadDigits(text, 10, kBallCapacity);
  if (!value || *value < kFewestBalls) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

// In double quotes, with control characters written as \xNN, so that the message stays one line
// of plain text whatever the argument holds.
std::string Quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes 0x80 and above pass through unchanged. A byte 0x1B becomes \x1B, because its high
    // nibble 1 and its low nibble 0xB each index kHex.
    if (byte < 0x20 || byte == 0x7F) {
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0xF];
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace

std::optional<std::uint32_t> ReadWindowId(std::string_view text) {
  // Only text longer than two characters can be hexadecimal, with x in either case; a bare "0x"
  // goes to the decimal reading.
  const bool hex = text.size() > 2 && text[0] == '0' && LowerAscii(text[1]) == 'x';
  const auto value =
      hex ? ReadDigits(text.substr(2), 16, 0xFFFFFFFFu) : ReadDigits(text, 10, 0xFFFFFFFFu);
  // Zero is refused whichever way it is written.
  if (!value || *value == 0) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

namespace {

// Reads the options in order; those that say where to draw only when `window_options`.
std::variant<HackOptions, std::string> ParseOptions(
    std::span<const std::string> arguments, std::optional<std::string_view> xscreensaver_window,
    bool window_options) {
  HackOptions options;
  bool root = false;
  std::optional<std::uint32_t> window_id;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    std::string_view name = argument;
    if (name.starts_with("--")) {
      name.remove_prefix(2);
    } else if (name.starts_with("-")) {
      name.remove_prefix(1);
    } else {
      return "unexpected argument " + Quoted(argument);
    }
    // Taking a value moves i onto it, so the loop goes on after the value. The next argument is
    // taken even when it starts with a dash.
    const auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= arguments.size()) return std::nullopt;
      return std::string_view(arguments[++i]);
    };

    // Returns at once, so arguments after it are neither read nor checked.
    if (name == "h" || name == "help") {
      options.help = true;
      return options;
    } else if (name == "version") {
      options.version = true;
      return options;
    } else if (window_options && name == "root") {
      root = true;
    } else if (window_options && name == "window") {
      root = false;
    } else if (window_options && name == "window-id") {
      const auto text = value();
      if (!text) return std::string(argument) + " needs a window id";
      // A later -window-id replaces an earlier one.
      window_id = ReadWindowId(*text);
      if (!window_id) return "bad window id " + Quoted(*text) + " for " + std::string(argument);
    } else if (name == "scene") {
      const auto text = value();
      if (!text) return std::string(argument) + " needs a scene";
      const auto scene = ReadScene(*text);
      if (!scene) {
        return "bad scene " + Quoted(*text) + " for " + std::string(argument) + " (" +
               SceneNames() + ")";
      }
      options.scene = *scene;
    } else if (name == "balls") {
      const auto text = value();
      if (!text) return std::string(argument) + " needs a number of balls";
      const auto count = ReadBallCount(*text);
      if (!count) {
        return "bad number of balls " + Quoted(*text) + " for " + std::string(argument) + " (" +
               std::to_string(kFewestBalls) + " to " + std::to_string(kBallCapacity) + ")";
      }
      options.ball_count = *count;
    } else {
      return "unknown option " + Quoted(argument);
    }
  }

  // Given -root -window-id 0x600000C, the result is kWindow 0x600000C whatever
  // $XSCREENSAVER_WINDOW holds. An empty $XSCREENSAVER_WINDOW counts as unset.
  if (window_id) {
    options.target = HackOptions::Target::kWindow;
    options.window = *window_id;
  } else if (root && xscreensaver_window && !xscreensaver_window->empty()) {
    const auto daemon_window = ReadWindowId(*xscreensaver_window);
    if (!daemon_window) {
      return "bad window id " + Quoted(*xscreensaver_window) + " in XSCREENSAVER_WINDOW";
    }
    options.target = HackOptions::Target::kWindow;
    options.window = *daemon_window;
  } else if (root) {
    options.target = HackOptions::Target::kRoot;
  }
  return options;
}

}  // namespace

std::variant<HackOptions, std::string> ParseHackCommandLine(
    std::span<const std::string> arguments, std::optional<std::string_view> xscreensaver_window) {
  return ParseOptions(arguments, xscreensaver_window, true);
}

std::variant<HackOptions, std::string> ParseWaylandCommandLine(
    std::span<const std::string> arguments) {
  return ParseOptions(arguments, std::nullopt, false);
}

}  // namespace marulex
