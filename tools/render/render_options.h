// The command line of marulex-render.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "scene/animation.h"
#include "settings/settings_file.h"

namespace marulex {

struct RenderOptions {
  bool atlas_only = false;  // --atlas: write the sprite atlas instead of a frame
  std::int32_t width = 0;
  std::int32_t height = 0;
  SceneSetting mode = kDefaultSceneSetting;
  std::int32_t balls = kDefaultBallCount;
  std::optional<std::filesystem::path> settings;  // --settings: mode and balls from this file
  std::uint32_t seed = 0;
  std::int64_t ticks = 0;
  bool full = false;        // --full: compose every frame whole (the reference path)
  bool describe = false;    // --describe: say which scene and colour set play, instead of -o
  std::int64_t frames = 0;  // --frames: this many ticks as an animation (.webp), 0 for one frame
  std::filesystem::path output;
};

// The most frames an animation may have: the encoder counts its length in milliseconds in a
// signed 32-bit integer, and each frame lasts one tick.
inline constexpr std::int64_t kMaxFrames =
    std::numeric_limits<std::int32_t>::max() / Animation::kTickMilliseconds;

// The options, or a one-line description of what is wrong with the arguments (argument 0, the
// program's name, is not included).
std::variant<RenderOptions, std::string> ParseRenderOptions(std::span<const std::string> arguments);

inline constexpr char kRenderUsage[] =
    "usage: marulex-render --size WxH (--mode M --balls N | --settings FILE) --seed S --ticks T "
    "[--full] (-o OUT.ppm|OUT.png | -o OUT.webp --frames N | --describe)\n"
    "       marulex-render --atlas -o OUT.ppm|OUT.png\n"
    "       marulex-render --help | --version";

}  // namespace marulex
