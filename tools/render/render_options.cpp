/*
 * Turns marulex-render's arguments into RenderOptions in two stages: a loop that reads each option
 * and its value and checks each value's range, then checks on which options may go together. Any
 * failure returns a one-line message instead of options, and the first problem found is the one
 * reported. The `seen` set holds every option name given, so each may appear once, and the later
 * checks use it to tell an option that was given from one left at its default.
 */
#include "tools/render/render_options.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <set>
#include <string>

#include "tools/animated_webp.h"

namespace marulex {

namespace {

// Larger frames would need gigabytes for the two surfaces; no screen comes near this.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;
// Both sides at most 65535 keeps their product well inside 64 bits, so the pixel check below
// cannot overflow.
constexpr std::int64_t kMaxSide = 65535;

// A whole decimal number in [low, high] with nothing around it, or nullopt.
std::optional<std::int64_t> ParseInteger(std::string_view text, std::int64_t low,
                                         std::int64_t high) {
  // Refuses empty text and a leading '+'; from_chars skips no whitespace, so " 12" fails too, and
  // a number too large for 64 bits fails with result_out_of_range.
  if (text.empty() || text.front() == '+') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing characters, e.g. "12px" parses 12 but stops short of the end.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

bool HasImageExtension(const std::filesystem::path& path) {
  // The comparison is case-sensitive, so "out.PNG" is refused.
  const std::string extension = path.extension().string();
  return extension == ".ppm" || extension == ".png";
}

bool HasAnimationExtension(const std::filesystem::path& path) {
  return path.extension() == ".webp";
}

}  // namespace

std::variant<RenderOptions, std::string> ParseRenderOptions(
    std::span<const std::string> arguments) {
  RenderOptions options;
  std::set<std::string> seen;
  constexpr auto kInt32Min = std::numeric_limits<std::int32_t>::min();
  constexpr auto kInt32Max = std::numeric_limits<std::int32_t>::max();

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    // Flags count too, so "--full --full" is refused; values are skipped by ++i below and never
    // enter `seen`.
    if (!seen.insert(name).second) return "option " + name + " given twice";
    if (name == "--atlas") {
      options.atlas_only = true;
      continue;
    }
    if (name == "--full") {
      options.full = true;
      continue;
    }
    if (name == "--describe") {
      options.describe = true;
      continue;
    }
    static const std::set<std::string> kWithValue = {"--size",  "--mode",     "--balls",  "--seed",
                                                     "--ticks", "--settings", "--frames", "-o"};
    if (kWithValue.count(name) == 0) return "unknown option '" + name + "'";
    // The value is the next argument whatever it looks like, so "-o --full" names a file "--full".
    if (i + 1 >= arguments.size()) return "option " + name + " needs a value";
    const std::string& value = arguments[++i];

    if (name == "--size") {
      // Splits at the first 'x': "640x480" gives 640 and 480, while "640x480x2" fails because
      // "480x2" is not a whole number.
      const auto cross = value.find('x');
      const auto w = cross == std::string::npos
                         ? std::nullopt
                         : ParseInteger(std::string_view(value).substr(0, cross), 0, kMaxSide);
      const auto h = cross == std::string::npos
                         ? std::nullopt
                         : ParseInteger(std::string_view(value).substr(cross + 1), 0, kMaxSide);
      if (!w || !h)
        return "--size wants WxH with whole numbers from 0 to 65535, not '" + value + "'";
      // The limit itself is allowed: 8192x8192 is exactly 67108864 pixels, but 8193x8192 is
      // refused.
      if (*w * *h > kMaxPixels) return "--size " + value + " is larger than 67108864 pixels";
      options.width = static_cast<std::int32_t>(*w);
      options.height = static_cast<std::int32_t>(*h);
    } else if (name == "--mode" || name == "--balls") {
      const auto number = ParseInteger(value, kInt32Min, kInt32Max);
      if (!number) return name + " wants a signed 32-bit whole number, not '" + value + "'";
      if (name == "--mode") {
        // Any 32-bit value is taken here; nothing in this file checks it against the known scene
        // settings.
        options.mode = static_cast<SceneSetting>(*number);
      } else {
        options.balls = static_cast<std::int32_t>(*number);
      }
    } else if (name == "--seed") {
      const auto number = ParseInteger(value, 0, std::numeric_limits<std::uint32_t>::max());
      if (!number) return "--seed wants a whole number from 0 to 4294967295, not '" + value + "'";
      options.seed = static_cast<std::uint32_t>(*number);
    } else if (name == "--ticks") {
      const auto number = ParseInteger(value, 0, kInt32Max);
      if (!number) return "--ticks wants a whole number from 0 to 2147483647, not '" + value + "'";
      options.ticks = *number;
    } else if (name == "--frames") {
      // Starts at 1 because 0 is the default that means one frame, not an animation.
      const auto number = ParseInteger(value, 1, kMaxFrames);
      if (!number) {
        return "--frames wants a whole number from 1 to " + std::to_string(kMaxFrames) + ", not '" +
               value + "'";
      }
      options.frames = *number;
    } else if (name == "--settings") {
      options.settings = std::filesystem::path(value);
    } else {
      options.output = std::filesystem::path(value);
    }
  }

  if (options.describe) {
    // `seen` is needed for -o because an explicit output path cannot be told from the default
    // empty one.
    if (seen.count("-o") || options.atlas_only || options.frames > 0)
      return "--describe writes no picture: no -o OUT, --atlas or --frames";
  } else {
    if (!seen.count("-o")) return "missing -o OUT";
    const bool animation = HasAnimationExtension(options.output);
    if (!animation && !HasImageExtension(options.output))
      return "the output's name must end in .ppm, .png or .webp";
    if (options.atlas_only) {
      // Only --atlas and -o may be given, so with --atlas any other option is an error.
      if (seen.size() != 2) return "--atlas takes only -o OUT";
      if (animation) return "--atlas writes OUT.ppm or OUT.png";
      // Returns before the checks below, so --atlas needs no --size, --seed or --ticks.
      return options;
    }
    if (animation && options.frames == 0) return "-o OUT.webp needs --frames N";
    if (!animation && options.frames > 0) return "--frames N needs -o OUT.webp";
    // kMaxWebpSide comes from the WebP encoder's header; PPM and PNG frames are bounded only by
    // kMaxSide.
    if (animation && (options.width > kMaxWebpSide || options.height > kMaxWebpSide))
      return "a WebP picture is at most " + std::to_string(kMaxWebpSide) + " pixels a side";
  }
  // These three are needed for --describe too, since it reports the scene after the ticks.
  for (const char* required : {"--size", "--seed", "--ticks"}) {
    if (!seen.count(required)) return std::string("missing ") + required;
  }
  const bool has_values = seen.count("--mode") || seen.count("--balls");
  if (options.settings && has_values) return "--settings replaces --mode and --balls";
  // Without --settings both --mode and --balls must be given; giving only one is an error, not a
  // default.
  if (!options.settings && !(seen.count("--mode") && seen.count("--balls"))) {
    return "missing --mode and --balls (or --settings FILE)";
  }
  return options;
}

}  // namespace marulex
