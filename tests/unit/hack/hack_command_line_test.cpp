/*
 * Checks how the hack's arguments become HackOptions or a problem message. ParseHackCommandLine
 * also takes the daemon's window text. ParseWaylandCommandLine takes the scene options but refuses
 * those that choose a window. Drawing, Help and Version build the expected results. A further test
 * reads the XScreenSaver settings page from the source tree and matches its option tags against
 * kSceneSettings and kHackUsage.
 */
#include "player/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace marulex {
namespace {

using Target = HackOptions::Target;

// The defaults match what an empty argument list gives: scene setting 1 and 180 balls.
HackOptions Drawing(Target target, std::uint32_t window = 0, std::int32_t mode = 1,
                    std::int32_t balls = 180) {
  HackOptions options;
  options.target = target;
  options.window = window;
  options.scene = SceneSetting{mode};
  options.ball_count = balls;
  return options;
}

HackOptions Help() {
  HackOptions options;
  options.help = true;
  return options;
}

HackOptions Version() {
  HackOptions options;
  options.version = true;
  return options;
}

// Options take one or two dashes. The daemon text is read as hex after 0x or 0X, or else as
// decimal. An empty text falls back to the root, and the text is not read at all once -window-id
// appears. A later option of the same kind replaces an earlier one. Scene names map to settings 1
// to 4 regardless of case.
TEST(HackCommandLineTest, ReadsWhereAndWhatToDraw) {
  constexpr std::optional<std::string_view> kUnset;
  const struct {
    std::vector<std::string> arguments;
    std::optional<std::string_view> daemon_window;
    HackOptions expected;
  } cases[] = {
      // where: an own window unless told otherwise
      {{}, kUnset, Drawing(Target::kOwnWindow)},
      {{}, "0x600000C", Drawing(Target::kOwnWindow)},
      {{"-window"}, "0x600000C", Drawing(Target::kOwnWindow)},
      {{"--window"}, kUnset, Drawing(Target::kOwnWindow)},
      // -root: the daemon's window, in hex as the daemon writes it, or decimal; else the root
      {{"-root"}, kUnset, Drawing(Target::kRoot)},
      {{"--root"}, "", Drawing(Target::kRoot)},
      {{"-root"}, "0x600000C", Drawing(Target::kWindow, 0x600000C)},
      {{"--root"}, "0X600000c", Drawing(Target::kWindow, 0x600000C)},
      {{"-root"}, "100663308", Drawing(Target::kWindow, 100663308)},
      // the last of -root and -window counts
      {{"-root", "-window"}, "0x600000C", Drawing(Target::kOwnWindow)},
      {{"-window", "-root"}, kUnset, Drawing(Target::kRoot)},
      // -window-id, hex or decimal, wins wherever it stands; the daemon's window is not read
      {{"-window-id", "0x400EE5"}, kUnset, Drawing(Target::kWindow, 0x400EE5)},
      {{"--window-id", "4198117"}, kUnset, Drawing(Target::kWindow, 4198117)},
      {{"--window-id", "0xFFFFFFFF"}, kUnset, Drawing(Target::kWindow, 0xFFFFFFFF)},
      {{"--window-id", "4294967295"}, kUnset, Drawing(Target::kWindow, 0xFFFFFFFF)},
      {{"--window-id", "0x000000001"}, kUnset, Drawing(Target::kWindow, 1)},
      {{"--root", "--window-id", "0x400EE5"}, "0x600000C", Drawing(Target::kWindow, 0x400EE5)},
      {{"--window-id", "0x400EE5", "-root"}, "garbage", Drawing(Target::kWindow, 0x400EE5)},
      {{"-window-id", "1", "-window"}, kUnset, Drawing(Target::kWindow, 1)},
      {{"-window-id", "1", "-window-id", "2"}, kUnset, Drawing(Target::kWindow, 2)},
      // what: the scene as the settings' scene values, and the count
      {{"-scene", "random"}, kUnset, Drawing(Target::kOwnWindow, 0, 1)},
      {{"-scene", "bound-balls"}, kUnset, Drawing(Target::kOwnWindow, 0, 2)},
      {{"--scene", "corinth"}, kUnset, Drawing(Target::kOwnWindow, 0, 3)},
      {{"-scene", "Turn-Balls"}, kUnset, Drawing(Target::kOwnWindow, 0, 4)},
      {{"-scene", "corinth", "-scene", "random"}, kUnset, Drawing(Target::kOwnWindow, 0, 1)},
      {{"-balls", "1"}, kUnset, Drawing(Target::kOwnWindow, 0, 1, 1)},
      {{"--balls", "9999"}, kUnset, Drawing(Target::kOwnWindow, 0, 1, 9999)},
      {{"-balls", "0042"}, kUnset, Drawing(Target::kOwnWindow, 0, 1, 42)},
      {{"-root", "-scene", "turn-balls", "-balls", "500"},
       "0x600000C",
       Drawing(Target::kWindow, 0x600000C, 4, 500)},
      // help, once what came before it has been read
      {{"-h"}, kUnset, Help()},
      {{"--help"}, kUnset, Help()},
      {{"-help", "--bogus"}, kUnset, Help()},
      // the version likewise
      {{"--version"}, kUnset, Version()},
      {{"-root", "-version", "-balls", "0"}, "0x600000C", Version()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const auto parsed = ParseHackCommandLine(c.arguments, c.daemon_window);
    // The streamed message is evaluated only when the assertion fails, and the variant then holds
    // a string.
    ASSERT_TRUE(std::holds_alternative<HackOptions>(parsed)) << std::get<std::string>(parsed);
    const auto& options = std::get<HackOptions>(parsed);
    // Help and version results are checked only by their flags, because arguments after -h or
    // -version, even a bad -balls 0, do not change the outcome.
    if (c.expected.help || c.expected.version) {
      EXPECT_EQ(options.help, c.expected.help);
      EXPECT_EQ(options.version, c.expected.version);
    } else {
      EXPECT_EQ(options, c.expected);
    }
  }
}

// Only the first problem, reading left to right, is reported. Control bytes in a quoted argument
// appear as upper-case \xNN, so a newline becomes \x0A. Ball counts must be plain digits from 1 to
// 9999. Window ids must be nonzero, fit in 32 bits and carry no sign or spaces. A bad daemon text
// is named as coming from XSCREENSAVER_WINDOW.
TEST(HackCommandLineTest, NamesTheFirstProblem) {
  constexpr std::optional<std::string_view> kUnset;
  const struct {
    std::vector<std::string> arguments;
    std::optional<std::string_view> daemon_window;
    std::string expected;
  } cases[] = {
      {{"--bogus"}, kUnset, "unknown option \"--bogus\""},
      {{"-"}, kUnset, "unknown option \"-\""},
      {{"--"}, kUnset, "unknown option \"--\""},
      {{"---root"}, kUnset, "unknown option \"---root\""},
      {{"-Root"}, kUnset, "unknown option \"-Root\""},
      {{"-root=1"}, kUnset, "unknown option \"-root=1\""},
      {{"root"}, kUnset, "unexpected argument \"root\""},
      {{"-root\n-x\x1b[2J"}, kUnset, "unknown option \"-root\\x0A-x\\x1B[2J\""},
      {{"-root", ""}, kUnset, "unexpected argument \"\""},
      {{"-scene"}, kUnset, "-scene needs a scene"},
      {{"--balls"}, kUnset, "--balls needs a number of balls"},
      {{"-window-id"}, kUnset, "-window-id needs a window id"},
      {{"-scene", "tetris"},
       kUnset,
       "bad scene \"tetris\" for -scene (random, bound-balls, corinth or turn-balls)"},
      {{"-scene", ""},
       kUnset,
       "bad scene \"\" for -scene (random, bound-balls, corinth or turn-balls)"},
      {{"-balls", "0"}, kUnset, "bad number of balls \"0\" for -balls (1 to 9999)"},
      {{"-balls", "10000"}, kUnset, "bad number of balls \"10000\" for -balls (1 to 9999)"},
      {{"-balls", "-1"}, kUnset, "bad number of balls \"-1\" for -balls (1 to 9999)"},
      {{"-balls", "+5"}, kUnset, "bad number of balls \"+5\" for -balls (1 to 9999)"},
      {{"-balls", " 5"}, kUnset, "bad number of balls \" 5\" for -balls (1 to 9999)"},
      {{"-balls", "5x"}, kUnset, "bad number of balls \"5x\" for -balls (1 to 9999)"},
      {{"-balls", "99999999999999999999999"},
       kUnset,
       "bad number of balls \"99999999999999999999999\" for -balls (1 to 9999)"},
      {{"-window-id", "0"}, kUnset, "bad window id \"0\" for -window-id"},
      {{"-window-id", "0x0"}, kUnset, "bad window id \"0x0\" for -window-id"},
      {{"-window-id", "0x"}, kUnset, "bad window id \"0x\" for -window-id"},
      {{"-window-id", "-5"}, kUnset, "bad window id \"-5\" for -window-id"},
      {{"-window-id", "0x-5"}, kUnset, "bad window id \"0x-5\" for -window-id"},
      {{"-window-id", "0xABCDEFG"}, kUnset, "bad window id \"0xABCDEFG\" for -window-id"},
      {{"-window-id", "12 "}, kUnset, "bad window id \"12 \" for -window-id"},
      {{"-window-id", "0x100000000"}, kUnset, "bad window id \"0x100000000\" for -window-id"},
      {{"-window-id", "4294967296"}, kUnset, "bad window id \"4294967296\" for -window-id"},
      {{"--window-id", "window"}, kUnset, "bad window id \"window\" for --window-id"},
      {{"-root"}, "garbage", "bad window id \"garbage\" in XSCREENSAVER_WINDOW"},
      {{"-root"}, "0", "bad window id \"0\" in XSCREENSAVER_WINDOW"},
      {{"-root"}, "0x1FFFFFFFF", "bad window id \"0x1FFFFFFFF\" in XSCREENSAVER_WINDOW"},
      // the first problem is the one named
      {{"-balls", "0", "--bogus"}, kUnset, "bad number of balls \"0\" for -balls (1 to 9999)"},
      {{"--bogus", "-h"}, kUnset, "unknown option \"--bogus\""},
      {{"-scene", "tetris", "--version"},
       kUnset,
       "bad scene \"tetris\" for -scene (random, bound-balls, corinth or turn-balls)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const auto parsed = ParseHackCommandLine(c.arguments, c.daemon_window);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_EQ(std::get<std::string>(parsed), c.expected);
  }
}

// The value of attribute `name` in `tag` (the text of one XML tag), or "" when it has none.
std::string Attribute(std::string_view tag, std::string_view name) {
  // The leading space keeps a name such as id from matching the tail of a longer attribute name.
  const std::string opening = " " + std::string(name) + "=\"";
  const std::size_t at = tag.find(opening);
  if (at == std::string_view::npos) return "";
  const std::size_t start = at + opening.size();
  // If the closing quote is missing, the rest of the tag is returned, because substr clamps the
  // count.
  return std::string(tag.substr(start, tag.find('"', start) - start));
}

// XScreenSaver's settings page offers each scene setting under its label, by its name on the
// command line; the default adds nothing to the command. The usage names them all.
TEST(HackCommandLineTest, TheSettingsPageAndTheUsageOfferEverySceneSetting) {
  // The macro joins the path by string-literal concatenation, so the page is read from the source
  // tree.
  std::ifstream file(MARULEX_SOURCE_DIR "/resources/xscreensaver/marulex-hack.xml");
  const std::string page{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // A file that fails to open reads as empty, so this catches a wrong path before the comparisons.
  ASSERT_FALSE(page.empty());
  struct Option {
    std::string id, label, arguments;
    bool operator==(const Option&) const = default;
  };
  std::vector<Option> offered;
  // Each search resumes one past the last match, so every option tag is visited once, in page
  // order.
  for (std::size_t at = page.find("<option "); at != std::string::npos;
       at = page.find("<option ", at + 1)) {
    // The tag runs from its < up to, but not including, the next >.
    const std::string_view tag(page.data() + at, page.find('>', at) - at);
    offered.push_back({Attribute(tag, "id"), Attribute(tag, "_label"), Attribute(tag, "arg-set")});
  }
  std::vector<Option> expected;
  for (const SceneSettingFacts& scene : kSceneSettings) {
    // The default scene needs no argument, so its arg-set is empty. Every other scene is chosen by
    // --scene and its name.
    const bool default_scene = scene.setting == kDefaultSceneSetting;
    expected.push_back(
        {scene.name, scene.menu_label, default_scene ? "" : std::string("--scene ") + scene.name});
    EXPECT_NE(std::string_view(kHackUsage).find(scene.name), std::string_view::npos);
  }
  // The count is checked separately so that a length mismatch reads plainly. Vector equality then
  // requires the same options in the same order.
  EXPECT_EQ(offered.size(), expected.size());
  EXPECT_TRUE(offered == expected);
}

// marulex-wayland reads the same options, less those that say where to draw: it covers every
// output. Its results have the default target.
TEST(HackCommandLineTest, WaylandTakesTheSceneOptionsAndRefusesTheWindowOnes) {
  // The window options -root, --window and -window-id are unknown here. Help and version still
  // hide later arguments, as in the other parser, and accepted results keep the kOwnWindow target.
  const struct {
    std::vector<std::string> arguments;
    std::variant<HackOptions, std::string> expected;
  } cases[] = {
      {{}, Drawing(Target::kOwnWindow)},
      {{"-scene", "corinth", "--balls", "42"}, Drawing(Target::kOwnWindow, 0, 3, 42)},
      {{"--scene", "Turn-Balls", "-scene", "bound-balls"}, Drawing(Target::kOwnWindow, 0, 2)},
      {{"-h", "-root"}, Help()},
      {{"--version"}, Version()},
      {{"-version", "--bogus"}, Version()},
      {{"-root"}, "unknown option \"-root\""},
      {{"--window"}, "unknown option \"--window\""},
      {{"-window-id", "0x400EE5"}, "unknown option \"-window-id\""},
      {{"-scene", "corinth", "-root"}, "unknown option \"-root\""},
      {{"-balls", "0"}, "bad number of balls \"0\" for -balls (1 to 9999)"},
      {{"-scene"}, "-scene needs a scene"},
      {{"--bogus", "--version"}, "unknown option \"--bogus\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const auto parsed = ParseWaylandCommandLine(c.arguments);
    // Cases that expect a message hold a string; the rest are compared as whole HackOptions.
    if (const auto* problem = std::get_if<std::string>(&c.expected)) {
      ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
      EXPECT_EQ(std::get<std::string>(parsed), *problem);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<HackOptions>(parsed)) << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<HackOptions>(parsed), std::get<HackOptions>(c.expected));
  }
}

}  // namespace
}  // namespace marulex
