#include "scene/canvas.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/support/numbered_surface.h"

namespace marulex {
namespace {

// One frame's work: background paints and sprites, in order.
struct Step {
  bool paint;
  Rect sprite;
  std::int32_t dx, dy;
};
using Frame = std::vector<Step>;

void Play(Canvas& canvas, const Frame& frame, std::int32_t grid_width, std::int32_t grid_height) {
  canvas.BeginFrame(grid_width, grid_height);
  for (const Step& s : frame) {
    if (s.paint) {
      canvas.PaintBackground(s.sprite, s.dx, s.dy);
    } else {
      canvas.DrawSprite(s.sprite, s.dx, s.dy);
    }
  }
  canvas.EndFrame();
}

// Frames like the scenes' and unlike them: sprites that stay, move a little, change in place,
// overlap, lie off the grid or off the surface; background paints now and then, on the tile grid
// and off it; a frame with so many sprites that they are drawn at once. Every frame must equal the
// plain copy of the whole grid, and presenting what it reports changed must show the whole frame.
TEST(CanvasTest, EveryFrameEqualsTheWholeCopyAndReportsAllItChanged) {
  const Surface atlas = Numbered(120, 120, 0x10000);
  const Rect blocks[] = {{0, 0, 8, 8},     {8, 0, 8, 8},       {0, 0, 16, 16},
                         {16, 16, 16, 16}, {40, 0, 4, 4},      {0, 40, 32, 8},
                         {64, 64, 24, 24}, {100, 100, 30, 30}, {8, 8, 12, 5}};
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 random(seed);
    const auto pick = [&](std::int32_t n) {
      return static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(n));
    };
    const std::int32_t width = 150 + pick(60);
    const std::int32_t height = 100 + pick(40);
    Canvas dirty(width, height, atlas, Composition::kDirty);
    Canvas full(width, height, atlas, Composition::kFull);
    Frame setup;
    for (std::int32_t y = 0; y < height; y += 16)
      for (std::int32_t x = 0; x < width; x += 16)
        setup.push_back({true, blocks[2 + pick(2)], x, y});
    for (Canvas* canvas : {&dirty, &full}) {
      canvas->FillImage1Black();
      for (const Step& s : setup)
        canvas->PaintBackground(s.sprite, s.dx, s.dy);
    }
    // A scene's grid may leave a strip at the right and bottom; it keeps its size while it plays.
    const std::int32_t grid_width = seed % 2 == 0 ? width : (width - 9) / 8 * 8;
    const std::int32_t grid_height = seed % 2 == 0 ? height : (height - 9) / 8 * 8;
    Surface shown = dirty.Image1();
    Frame last;
    for (int tick = 0; tick < 120; ++tick) {
      Frame frame;
      const bool crowded = tick % 40 == 30;
      for (const Step& s : last) {
        if (s.paint || pick(5) == 0) continue;  // some go
        Step next = s;
        switch (pick(4)) {
          case 0:
            break;  // stays as it was
          case 1:
            next.sprite = blocks[pick(std::size(blocks))];
            break;  // changes in place
          default:
            next.dx += pick(7) - 3;
            next.dy += pick(5) - 2;  // moves
        }
        frame.push_back(next);
      }
      for (int i = crowded ? 2000 : pick(6); i > 0; --i)
        frame.push_back({false, blocks[pick(std::size(blocks))], pick(width + 40) - 20,
                         pick(height + 40) - 20});
      if (pick(6) == 0)
        frame.push_back({true, blocks[pick(4)], pick(width) / 8 * 8, pick(height) / 8 * 8});
      if (pick(9) == 0)
        frame.push_back({true, blocks[pick(std::size(blocks))], pick(width), pick(height)});
      Play(dirty, frame, grid_width, grid_height);
      Play(full, frame, grid_width, grid_height);
      ASSERT_EQ(dirty.Image1(), full.Image1()) << "seed " << seed << " tick " << tick;
      for (const Rect& r : dirty.Changed())
        Copy(dirty.Image1(), r.x, r.y, r.width, r.height, shown, r.x, r.y);
      ASSERT_EQ(shown, dirty.Image1()) << "seed " << seed << " tick " << tick;
      last = crowded ? Frame{} : frame;
    }
  }
}

// A sprite drawn again where it was, with the same pixels, is no change; one drawn again with
// other pixels changes only the tiles where they differ.
TEST(CanvasTest, ASpriteThatStaysCostsNothingAndAChangeOnlyItsTiles) {
  Surface atlas = Numbered(64, 32, 0x10000);
  // Two 24 x 8 blocks that differ only in their middle tile.
  for (std::int32_t y = 0; y < 8; ++y)
    for (std::int32_t x = 0; x < 24; ++x)
      atlas.At(x, 8 + y) = x / 8 == 1 ? Rgb(0xABCDEF) : atlas.At(x, y);
  Canvas canvas(200, 100, atlas, Composition::kDirty);
  canvas.FillImage1Black();
  const Frame frame = {{false, {0, 0, 24, 8}, 40, 16}, {false, {40, 0, 8, 8}, 100, 50}};
  Play(canvas, frame, 200, 100);  // the first frame is new everywhere
  Play(canvas, frame, 200, 100);
  EXPECT_TRUE(canvas.Changed().empty());
  Play(canvas, {{false, {0, 8, 24, 8}, 40, 16}, {false, {40, 0, 8, 8}, 100, 50}}, 200, 100);
  EXPECT_EQ(canvas.Changed(), (std::vector<Rect>{{48, 16, 8, 8}}));
}

// Changes that would cost the server more as pieces than the whole frame go as the whole frame;
// else the pieces are whole tiles of what this frame and the last one drew, on the surface.
TEST(CanvasTest, ChangesGoAsWholeTilesOrAsTheWholeFrameWhenThatCostsLess) {
  const Surface atlas = Numbered(16, 16, 0x10000);
  Canvas canvas(64, 64, atlas, Composition::kDirty);
  canvas.FillImage1Black();
  Play(canvas, {}, 64, 64);  // the first frame is new everywhere
  Frame scattered;           // one pixel in every other tile, like a chessboard: no two rows alike
  for (std::int32_t ty = 0; ty < 8; ++ty)
    for (std::int32_t tx = ty % 2; tx < 8; tx += 2)
      scattered.push_back({false, {0, 0, 1, 1}, tx * kTile + 3, ty * kTile + 5});
  Play(canvas, scattered, 64, 64);
  EXPECT_EQ(canvas.Changed(), (std::vector<Rect>{{0, 0, 64, 64}}));
  Play(canvas, {}, 64, 64);  // wiping all of them costs as much
  EXPECT_EQ(canvas.Changed(), (std::vector<Rect>{{0, 0, 64, 64}}));
  // Past the corner: its tile on the surface.
  Play(canvas, {{false, {0, 0, 4, 4}, 60, -2}}, 64, 64);
  EXPECT_EQ(canvas.Changed(), (std::vector<Rect>{{56, 0, 8, 8}}));
  Play(canvas, {}, 64, 64);
  EXPECT_EQ(canvas.Changed(), (std::vector<Rect>{{56, 0, 8, 8}}));
  Play(canvas, {}, 64, 64);
  EXPECT_TRUE(canvas.Changed().empty());
}

}  // namespace
}  // namespace marulex
