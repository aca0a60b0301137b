/*
 * Checks that a SizedAnimation set up for a size and seed yields, tick by tick, the same pictures
 * as a plain Animation of that size and seed with full composition. ExpectSameFrames compares the
 * picture before any tick and after each Tick paired with the reference's Timer1Timer. The tests
 * also cover an empty size and widths past kLargestSide.
 */
#include "player/sized_animation.h"

#include <gtest/gtest.h>

#include "scene/atlas.h"

namespace marulex {
namespace {

// Frames of a plain animation of that size and seed, the way marulex-render makes them.
void ExpectSameFrames(SizedAnimation& sized, std::int32_t width, std::int32_t height,
                      SceneSetting mode, std::int32_t balls, std::uint32_t seed, int ticks) {
  // Loaded once and shared by every call.
  static const Surface atlas = LoadAtlas();
  Animation reference(width, height, mode, balls, seed, atlas, Composition::kFull);
  EXPECT_EQ(sized.Picture(), reference.Image1());
  for (int tick = 0; tick < ticks; ++tick) {
    const auto changed = sized.Tick();
    reference.Timer1Timer();
    if (tick == 0) {
      // The first frame of a set-up is new everywhere.
      ASSERT_EQ(changed.size(), 1u);
      EXPECT_EQ(changed[0], (Rect{0, 0, width, height}));
    }
    ASSERT_EQ(sized.Picture(), reference.Image1()) << "tick " << tick;
  }
}

TEST(SizedAnimationTest, EachSizeGetsTheSceneAsANewStartWouldSetItUp) {
  const Surface atlas = LoadAtlas();
  SizedAnimation sized(atlas, SceneSetting::kRandom, 30);
  // With nothing set up, a zero size does not count as set up, Tick reports no change and the
  // picture has width 0.
  EXPECT_FALSE(sized.SetUpFor({0, 0}));
  EXPECT_TRUE(sized.Tick().empty());
  EXPECT_EQ(sized.Picture().width, 0);

  const struct {
    std::int32_t width, height;
    std::uint32_t seed;
  } sizes[] = {{152, 112, 7}, {320, 200, 1700000000}, {1, 1, 3}, {33, 9, 4}, {152, 112, 7}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    sized.SetUp({size.width, size.height}, size.seed);
    EXPECT_TRUE(sized.SetUpFor({size.width, size.height}));
    // A size one wider does not count as set up.
    EXPECT_FALSE(sized.SetUpFor({size.width + 1, size.height}));
    ExpectSameFrames(sized, size.width, size.height, SceneSetting::kRandom, 30, size.seed, 40);
  }
}

TEST(SizedAnimationTest, AWindowLargerThanTheLargestSceneKeepsBlackBeyondIt) {
  const Surface atlas = LoadAtlas();
  SizedAnimation sized(atlas, SceneSetting::kBoundBalls, 5);
  const std::int32_t wide = SizedAnimation::kLargestSide + 1000;
  sized.SetUp({wide, 64}, 11);
  EXPECT_TRUE(sized.SetUpFor({wide, 64}));
  // The picture's width stops at kLargestSide while its height follows the window.
  EXPECT_EQ(sized.Picture().width, SizedAnimation::kLargestSide);
  EXPECT_EQ(sized.Picture().height, 64);
  sized.SetUp({40, 50}, 11);
  ExpectSameFrames(sized, 40, 50, SceneSetting::kBoundBalls, 5, 11, 5);
}

}  // namespace
}  // namespace marulex
