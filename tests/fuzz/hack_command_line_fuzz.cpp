// Any argument list for marulex-hack and marulex-wayland: the input split at every 0x00 byte; the
// first piece is $XSCREENSAVER_WINDOW (absent when it is empty), the rest are the arguments after
// the program.
#include <cstdlib>
#include <string>
#include <vector>

#include "player/command_line.h"
#include "tests/fuzz/split_arguments.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> pieces = SplitAtZeros(data, size);
  const std::optional<std::string_view> daemon_window =
      pieces[0].empty() ? std::nullopt : std::optional<std::string_view>(pieces[0]);
  const std::vector<std::string> arguments(pieces.begin() + 1, pieces.end());

  for (const std::string& argument : arguments) {
    const auto id = marulex::ReadWindowId(argument);
    Check(!id || *id != 0);
  }
  // marulex-wayland's reading of the same arguments: never a target, else as the hack's.
  const auto wayland = marulex::ParseWaylandCommandLine(arguments);
  if (const auto* problem = std::get_if<std::string>(&wayland)) {
    Check(!problem->empty());
    for (const char c : *problem)
      Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  } else {
    const auto& options = std::get<marulex::HackOptions>(wayland);
    Check(options.target == marulex::HackOptions::Target::kOwnWindow && options.window == 0);
    Check(options.help || options.version ||
          (marulex::FactsOf(options.scene).has_value() && options.ball_count >= 1 &&
           options.ball_count <= 9999));
  }

  const auto parsed = marulex::ParseHackCommandLine(arguments, daemon_window);
  if (const auto* problem = std::get_if<std::string>(&parsed)) {
    // One line of plain text, whatever the arguments held.
    Check(!problem->empty());
    for (const char c : *problem)
      Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    return 0;
  }
  const auto& options = std::get<marulex::HackOptions>(parsed);
  if (options.help) return 0;
  Check(marulex::FactsOf(options.scene).has_value());
  Check(options.ball_count >= 1 && options.ball_count <= 9999);
  Check((options.target == marulex::HackOptions::Target::kWindow) == (options.window != 0));
  return 0;
}
