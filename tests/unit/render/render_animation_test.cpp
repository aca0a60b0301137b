// marulex-render's animations as a viewer shows them: libwebp decodes each tick's frame to the PPM
// that marulex-render writes for that tick, on show for one tick, in a loop without end.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "scene/animation.h"
#include "tests/support/decoded_pictures.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/render/run_render.h"
#include "tools/image_files.h"

namespace marulex {
namespace {

constexpr int kTick = Animation::kTickMilliseconds;

TEST(RenderAnimation, EachTickIsThePpmOfThatTickForOneTickInALoop) {
  const testing::TempFolder folder("marulex-render-animation");
  const struct {
    const char* name;
    const char* mode;
    std::int64_t first_tick;
    int frames;
    bool moves;
  } cases[] = {
      {"bound balls", "2", 25, 9, true},
      {"corinth", "3", 400, 9, true},
      {"turn balls", "4", 30, 9, true},
      {"no scene: a black still picture", "9", 3, 4, false},
  };
  for (const auto& test : cases) {
    const std::vector<std::string> scene = {"--size",  "200x136", "--mode", test.mode,
                                            "--balls", "180",     "--seed", "11"};
    const std::filesystem::path webp = folder.path() / "animation.webp";
    std::vector<std::string> arguments = scene;
    arguments.insert(arguments.end(), {"--ticks", std::to_string(test.first_tick), "--frames",
                                       std::to_string(test.frames), "-o", webp.string()});
    ASSERT_EQ(RunRender(arguments), 0) << test.name;
    const auto decoded = testing::DecodeWebp(webp);
    ASSERT_TRUE(decoded) << test.name;
    EXPECT_EQ(decoded->width, 200) << test.name;
    EXPECT_EQ(decoded->height, 136) << test.name;
    EXPECT_EQ(decoded->animated, test.moves) << test.name;
    if (decoded->animated) {
      // Frames equal to the one before lengthen it, so each lasts whole ticks, all of them
      // together as many as were asked for; then it starts again.
      EXPECT_EQ(decoded->loop_count, 0u) << test.name;
      EXPECT_GT(decoded->frames.size(), 1u) << test.name;
      int start = 0;
      for (const auto& frame : decoded->frames) {
        EXPECT_GT(frame.end_ms, start) << test.name;
        EXPECT_EQ(frame.end_ms % kTick, 0) << test.name << ": a frame ends at " << frame.end_ms;
        start = frame.end_ms;
      }
      EXPECT_EQ(start, test.frames * kTick) << test.name;
    }

    for (int frame = 0; frame < test.frames; ++frame) {
      const std::filesystem::path ppm = folder.path() / "tick.ppm";
      arguments = scene;
      arguments.insert(arguments.end(),
                       {"--ticks", std::to_string(test.first_tick + frame), "-o", ppm.string()});
      ASSERT_EQ(RunRender(arguments), 0) << test.name;
      const auto expected = ReadPpm(ppm);
      ASSERT_TRUE(expected) << test.name;
      const Surface* shown = decoded->At(frame * kTick);
      ASSERT_NE(shown, nullptr) << test.name << ", frame " << frame;
      EXPECT_EQ(*shown, *expected) << test.name << ", frame " << frame;
    }
  }
}

}  // namespace
}  // namespace marulex
