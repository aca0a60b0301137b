// marulex-render: composes the saver's frames without a window, for checking them pixel by pixel.
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "marulex_version.h"
#include "scene/animation.h"
#include "scene/atlas.h"
#include "settings/settings_file.h"
#include "tools/animated_webp.h"
#include "tools/image_files.h"
#include "tools/render/render_options.h"

namespace {

// The extension alone picks the format: ".png" gives PNG and any other name PPM; the parser lets
// only .ppm or .png reach here.
bool Write(const marulex::Surface& image, const std::filesystem::path& output) {
  return output.extension() == ".png" ? marulex::WritePng(image, output)
                                      : marulex::WritePpm(image, output);
}

// The frame after the ticks and the ones after it, one a tick, as an animation.
bool WriteAnimation(marulex::Animation& animation, const marulex::RenderOptions& options) {
  // Frame 0 is the picture after the ticks already run, and each later frame first advances one
  // tick; e.g. --ticks 10 --frames 3 gives the frames after ticks 10, 11 and 12.
  marulex::AnimatedWebp webp(options.width, options.height, marulex::Animation::kTickMilliseconds);
  webp.Add(animation.Image1());
  for (std::int64_t frame = 1; frame < options.frames; ++frame) {
    animation.Timer1Timer();
    webp.Add(animation.Image1());
  }
  return webp.Write(options.output);
}

// kNoScene never matches a table entry, so it gives "none", as does a scene missing from the
// table.
const char* SceneName(marulex::SceneKindValue scene) {
  for (const marulex::SceneSettingFacts& facts : marulex::kSceneSettings) {
    if (scene != marulex::kNoScene && facts.scene == scene) return facts.name;
  }
  return "none";
}

// The atlas, or the frame after the ticks (or what plays in it, or the animation from it); false
// when the output cannot be written.
bool Render(const marulex::RenderOptions& options) {
  // The atlas is loaded on every path, --describe included, because the animation draws from it.
  const marulex::Surface atlas = marulex::LoadAtlas();
  if (options.atlas_only) return Write(atlas, options.output);
  marulex::Settings settings{options.mode, options.balls};
  // The parser forbids --settings together with --mode or --balls, so the file's values replace
  // both.
  if (options.settings) settings = marulex::SaverRead(*options.settings);
  marulex::Animation animation(
      options.width, options.height, settings.ModeSetting, settings.BallCount, options.seed, atlas,
      options.full ? marulex::Composition::kFull : marulex::Composition::kDirty);
  for (std::int64_t tick = 0; tick < options.ticks; ++tick)
    animation.Timer1Timer();
  if (options.describe) {
    const marulex::SceneState& state = animation.State();
    // The colour set is printed as -1 when no scene plays, since it means nothing then.
    std::printf("scene %s, colour set %d\n", SceneName(state.SceneKind),
                state.SceneKind == marulex::kNoScene ? -1 : state.ColourSet);
    return true;
  }
  // frames is above 0 only when the output ends in .webp, which the parser enforces.
  if (options.frames > 0) return WriteAnimation(animation, options);
  return Write(animation.Image1(), options.output);
}

// The message names what was asked for: the atlas, the frame count and size, or one frame; the
// status is always 1.
int NotEnoughMemory(const marulex::RenderOptions& options) {
  if (options.atlas_only) {
    std::fputs("marulex-render: not enough memory\n", stderr);
  } else if (options.frames > 0) {
    std::fprintf(stderr, "marulex-render: not enough memory for %lld frames of %dx%d\n",
                 static_cast<long long>(options.frames), options.width, options.height);
  } else {
    std::fprintf(stderr, "marulex-render: not enough memory for a %dx%d frame\n", options.width,
                 options.height);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Drops argv[0] when present; with argc 0 the list is empty rather than starting past the end.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // --help and --version count only as the sole argument; with others they reach the parser, which
  // calls them unknown.
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::puts(marulex::kRenderUsage);
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::puts("marulex-render " MARULEX_VERSION);
    return 0;
  }
  const auto parsed = marulex::ParseRenderOptions(arguments);
  if (const auto* problem = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "marulex-render: %s\n", problem->c_str());
    // Usage errors exit with 2; failures to render or write exit with 1.
    return 2;
  }
  const auto& options = std::get<marulex::RenderOptions>(parsed);
  // The parser accepts sides of 0, so only --atlas and --describe, which write no frame, can use
  // them.
  if (!options.atlas_only && !options.describe && (options.width == 0 || options.height == 0)) {
    // The animation runs on such a window, but the files have no picture without pixels.
    std::fprintf(stderr, "marulex-render: a %dx%d frame has no pixels to write\n", options.width,
                 options.height);
    return 2;
  }

  bool written = false;
  try {
    // Allocation failures inside Render are caught here, so a huge --size or --frames ends with a
    // message and no crash.
    written = Render(options);
  } catch (const std::bad_alloc&) {
    return NotEnoughMemory(options);
  } catch (const std::length_error&) {
    // More pixels than a vector can hold.
    return NotEnoughMemory(options);
  } catch (const marulex::WebpError& refused) {
    std::fprintf(stderr, "marulex-render: cannot encode the animation: %s\n", refused.what());
    return 1;
  }
  // false from Render means Write or the WebP writer could not write the output file.
  if (!written) {
    std::fprintf(stderr, "marulex-render: cannot write %s\n", options.output.string().c_str());
    return 1;
  }
  return 0;
}
