/*
 * Exercises the surface routines against plain references. Copy's clipping is held against a
 * pixel-by-pixel copy, including origins near the int32 limits. FillBlack is checked with a
 * rectangle that hangs off the surface, and AreBanded with ordered and unordered rectangle lists.
 * Surfaces whose pixels live in handed-in PixelMemory are followed through copy, move and
 * destruction. RandomSource is pinned to its generator step. Each test builds its own surfaces, so
 * nothing is shared between them.
 */
#include "scene/surface.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "scene/random_source.h"
#include "tests/support/numbered_surface.h"

namespace marulex {
namespace {

// The copy as one pixel at a time, to hold the clipped block copy against.
void CopyPixelByPixel(const Surface& from, int sx, int sy, int w, int h, Surface& to, int dx,
                      int dy) {
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      // Positions are widened to 64 bits so that sums near the int32 limits cannot overflow before
      // the bounds test. For example, dx = INT32_MAX and col = 3 gives 2^31 + 2, which fails tx <
      // to.width and is skipped.
      const std::int64_t fx = std::int64_t{sx} + col, fy = std::int64_t{sy} + row;
      const std::int64_t tx = std::int64_t{dx} + col, ty = std::int64_t{dy} + row;
      // A pixel is written only when both its source and its destination lie on their surfaces,
      // and this is the clipping Copy must reproduce.
      if (fx < 0 || fy < 0 || fx >= from.width || fy >= from.height) continue;
      if (tx < 0 || ty < 0 || tx >= to.width || ty >= to.height) continue;
      to.At(static_cast<int>(tx), static_cast<int>(ty)) =
          from.At(static_cast<int>(fx), static_cast<int>(fy));
    }
  }
}

TEST(SurfaceTest, CopyClipsLikeCopyingPixelByPixel) {
  const Surface atlas = Numbered(13, 9, 0x100);
  struct Case {
    // The cases cover destinations off each edge, a source larger than the atlas, a negative
    // source origin, zero width, and origins at INT32_MIN or INT32_MAX, where start + width
    // overflows int32.
    int sx, sy, w, h, dx, dy;
  } cases[] = {
      {0, 0, 4, 4, 2, 3},
      {1, 2, 8, 8, -5, -6},
      {0, 0, 13, 9, 7, 4},
      {3, 3, 4, 3, 19, 0},
      {0, 0, 4, 4, 20, 11},
      {0, 0, 32, 32, -3, -3},
      {5, 5, 20, 20, 0, 0},
      {-2, -1, 6, 6, 1, 1},
      {0, 0, 0, 5, 1, 1},
      {0, 0, 4, 4, INT32_MIN, 0},
      {0, 0, 4, 4, INT32_MAX, INT32_MAX},
      {INT32_MAX, 0, 4, 4, 0, 0},
  };
  for (const Case& c : cases) {
    Surface expected = Numbered(21, 12, 0x50000);
    // Expected and actual start identical, so any difference comes from Copy alone.
    Surface actual = expected;
    CopyPixelByPixel(atlas, c.sx, c.sy, c.w, c.h, expected, c.dx, c.dy);
    Copy(atlas, c.sx, c.sy, c.w, c.h, actual, c.dx, c.dy);
    EXPECT_EQ(actual, expected) << c.sx << "," << c.sy << " " << c.w << "x" << c.h << " to " << c.dx
                                << "," << c.dy;
  }
}

TEST(SurfaceTest, FillBlackStaysOnTheSurface) {
  Surface s = Numbered(6, 5, 7);
  // The rectangle spans x -2..2 and y 3..12; clipped to the 6x5 surface that leaves x 0..2 and y
  // 3..4, which is what `filled` tests.
  FillBlack(s, {-2, 3, 5, 10});
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) {
      const bool filled = x < 3 && y >= 3;
      EXPECT_EQ(s.At(x, y) == kBlack, filled) << x << "," << y;
    }
  }
}

TEST(SurfaceTest, BandedRectanglesAreToldFromOthers) {
  struct Case {
    const char* what;
    std::vector<Rect> rects;
    bool banded;
  };
  // A list counts as banded here only when rectangles in one row share top and height and lie left
  // to right with a gap (touching at x = 4 fails), and each band starts at or below the previous
  // one's bottom. An empty list is banded.
  const Case cases[] = {
      {"none", {}, true},
      {"one band, apart", {{0, 0, 4, 2}, {6, 0, 3, 2}}, true},
      {"two bands", {{5, 0, 4, 2}, {0, 2, 3, 1}, {4, 2, 1, 1}}, true},
      {"touching in a band", {{0, 0, 4, 2}, {4, 0, 3, 2}}, false},
      {"overlapping in a band", {{0, 0, 4, 2}, {3, 0, 3, 2}}, false},
      {"right to left", {{6, 0, 3, 2}, {0, 0, 4, 2}}, false},
      {"heights differ in a band", {{0, 0, 4, 2}, {6, 0, 3, 3}}, false},
      {"next band starts inside", {{0, 0, 4, 2}, {0, 1, 4, 2}}, false},
      {"bottom to top", {{0, 4, 4, 2}, {0, 0, 4, 2}}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AreBanded(c.rects), c.banded) << c.what;
}

// Pixels in memory handed in: drawn there, copied to the heap, moved with the memory, released
// with the surface.
TEST(SurfaceTest, PixelsCanLiveInMemoryHandedIn) {
  // Memory counts its own destruction, so the test sees exactly when the surface lets go of it; it
  // only refers to `room` and never frees it.
  struct Memory final : PixelMemory {
    Memory(std::vector<Pixel>& room, int& released) : room_(room), released_(released) {}
    ~Memory() override { ++released_; }
    Pixel* Data() override { return room_.data(); }
    std::vector<Pixel>& room_;
    int& released_;
  };
  std::vector<Pixel> room(6 * 5, Rgb(0x123456));
  int released = 0;
  {
    Surface shared(6, 5, std::make_unique<Memory>(room, released));
    EXPECT_EQ(shared.pixels.data(), room.data());
    EXPECT_NE(shared.pixels.Memory(), nullptr);
    EXPECT_EQ(shared, Surface(6, 5));  // black, as any new surface
    FillBlack(shared, {0, 0, 6, 5});
    Copy(Numbered(3, 2, 9), 0, 0, 3, 2, shared, 2, 1);
    // The 3x2 block lands at (2, 1), so room index 1 * 6 + 2 = 8 holds the block's first pixel.
    EXPECT_EQ(room[1 * 6 + 2], Rgb(9));

    // A copy gets its own heap pixels and no PixelMemory, so writing to it cannot reach `room`.
    Surface copy = shared;
    EXPECT_EQ(copy, shared);
    EXPECT_NE(copy.pixels.data(), room.data());
    EXPECT_EQ(copy.pixels.Memory(), nullptr);

    // Moving hands the memory on without releasing it; `released` stays 0.
    Surface moved = std::move(shared);
    EXPECT_EQ(moved.pixels.data(), room.data());
    EXPECT_TRUE(shared.pixels.empty());  // what a move leaves behind
    EXPECT_EQ(released, 0);
    copy = moved;
    EXPECT_EQ(copy, moved);
  }
  // Only `moved` held the memory when the scope closed, so it is released exactly once.
  EXPECT_EQ(released, 1);
  // An empty surface takes no memory, and keeps none it is handed.
  Surface empty(0, 7, std::make_unique<Memory>(room, released));
  EXPECT_EQ(released, 2);
  EXPECT_TRUE(empty.pixels.empty());
}

TEST(RandomSourceTest, DrawsFollowTheGenerator) {
  // state = state * 22695477 + 1 (mod 2^32); a draw is bits 16 to 30 of the new state.
  RandomSource random(0);
  EXPECT_EQ(random.Draw(), 0);    // state 1
  // 0x015A4E36 >> 16 is 0x015A = 346, and masking with 32767 keeps it.
  EXPECT_EQ(random.Draw(), 346);  // state 22695478 = 0x015A4E36
  EXPECT_EQ(random.State(), 22695478u);
  RandomSource high(0xFFFFFFFFu);  // wraps: 0xFFFFFFFF * 22695477 + 1 = 2^32 - 22695476
  EXPECT_EQ(high.Draw(), static_cast<int>(((0u - 22695476u) >> 16) & 32767u));
}

}  // namespace
}  // namespace marulex
