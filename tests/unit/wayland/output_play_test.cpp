/*
 * Tests OutputPlay against a fake screen that records, in order, each picture presented and its
 * changed rectangles. Each test replays the same ticks on a reference Animation built with the
 * same size, counts, seed and atlas, then compares pictures. The fake keeps only a pointer at Show
 * and copies the picture at Present. OutputPlay must therefore call Show before Present and keep
 * that picture alive in between.
 */
#include "wayland/output_play.h"

#include <gtest/gtest.h>

#include <vector>

#include "scene/animation.h"
#include "scene/atlas.h"

namespace marulex::wayland {
namespace {

// A screen that keeps what it was shown, in the order shown.
class FakeScreen final : public FrameScreen {
 public:
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool ready = true;
  struct Shown {
    Surface picture;
    std::vector<Rect> changed;
  };
  std::vector<Shown> shown;

  std::int32_t PixelWidth() const override { return width; }
  std::int32_t PixelHeight() const override { return height; }
  bool Ready() const override { return ready; }
  void Show(const Surface& picture) override {
    // Only a pointer is kept; Present dereferences it, so it relies on an earlier Show.
    showing = &picture;
    ++shows;
  }
  void Present(std::span<const Rect> changed) override {
    shown.push_back({*showing, {changed.begin(), changed.end()}});
  }
  const Surface* showing = nullptr;
  int shows = 0;
};

const Surface& Atlas() {
  // A function-local static loads the atlas once, for every test.
  static const Surface atlas = LoadAtlas();
  return atlas;
}

// `shows` counts Show calls, so a set-up shows the picture once and later ticks only present it.
TEST(OutputPlayTest, ASizeSetsTheSceneUpBlackThenEachTickShowsTheNextFrame) {
  OutputPlay play(Atlas(), 4, 60);
  FakeScreen screen;
  // No size yet: nothing to play.
  play.Tick(screen, 7);
  EXPECT_TRUE(screen.shown.empty());

  screen.width = 200;
  screen.height = 120;
  play.Tick(screen, 7);
  ASSERT_EQ(screen.shown.size(), 1u);
  EXPECT_EQ(screen.shows, 1);
  EXPECT_EQ(screen.shown[0].changed, (std::vector<Rect>{{0, 0, 200, 120}}));
  for (const Pixel pixel : screen.shown[0].picture.pixels)
    ASSERT_EQ(pixel, kBlack);

  // The reference uses seed 7 from the set-up tick and advances one timer step per playing tick.
  Animation reference(200, 120, 4, 60, 7, Atlas(), Composition::kFull);
  Surface previous = screen.shown[0].picture;
  for (int tick = 1; tick <= 30; ++tick) {
    play.Tick(screen, 99);  // the seed counts only at a set-up
    reference.Timer1Timer();
    ASSERT_EQ(screen.shown.size(), static_cast<std::size_t>(tick + 1));
    const FakeScreen::Shown& now = screen.shown.back();
    ASSERT_EQ(now.picture, reference.Image1()) << "tick " << tick;
    // Every pixel that differs from the frame before lies in a changed rectangle.
    for (std::int32_t y = 0; y < 120; ++y) {
      for (std::int32_t x = 0; x < 200; ++x) {
        if (now.picture.At(x, y) == previous.At(x, y)) continue;
        bool covered = false;
        for (const Rect& r : now.changed)
          covered |= x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
        ASSERT_TRUE(covered) << "tick " << tick << " pixel " << x << "," << y;
      }
    }
    previous = now.picture;
  }
}

TEST(OutputPlayTest, ATickOnABusyScreenIsSkippedNotMadeUp) {
  OutputPlay play(Atlas(), 2, 30);
  FakeScreen screen;
  screen.width = 96;
  screen.height = 64;
  play.Tick(screen, 5);
  Animation reference(96, 64, 2, 30, 5, Atlas(), Composition::kFull);
  // Ready, busy, busy, ready, busy, ready: three frames shown, the scene three ticks on.
  for (const bool ready : {true, false, false, true, false, true}) {
    screen.ready = ready;
    play.Tick(screen, 5);
    if (ready) reference.Timer1Timer();
  }
  // Four frames are the black set-up frame plus one for each of the three ready ticks.
  ASSERT_EQ(screen.shown.size(), 4u);
  EXPECT_EQ(screen.shown.back().picture, reference.Image1());
}

TEST(OutputPlayTest, ANewSizeSetsTheSceneUpAnewWithTheSeedOfThatMoment) {
  OutputPlay play(Atlas(), 3, 180);
  FakeScreen screen;
  screen.width = 160;
  screen.height = 96;
  play.Tick(screen, 1);
  play.Tick(screen, 1);
  screen.width = 64;
  screen.height = 200;
  play.Tick(screen, 42);
  EXPECT_EQ(screen.shown.back().changed, (std::vector<Rect>{{0, 0, 64, 200}}));
  // The resize causes a second Show: one for each set-up.
  EXPECT_EQ(screen.shows, 2);
  play.Tick(screen, 43);
  // The seed is 42, from the resize tick; tick 43 is one timer step after it.
  Animation reference(64, 200, 3, 180, 42, Atlas(), Composition::kFull);
  reference.Timer1Timer();
  EXPECT_EQ(screen.shown.back().picture, reference.Image1());
}

}  // namespace
}  // namespace marulex::wayland
