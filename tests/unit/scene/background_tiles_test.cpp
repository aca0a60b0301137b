#include "scene/background_tiles.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/support/numbered_surface.h"

namespace marulex {
namespace {

struct Paint {
  Rect sprite;
  std::int32_t dx, dy;
};

const Paint kPaints[] = {
    {{0, 4, 32, 32}, 0, 0},          // a key on the grid: four tiles side by side in the atlas
    {{32, 36, 32, 32}, 32, 32},      // another frame of the atlas
    {{0, 116, 8, 8}, 16, 8},         // a cell in the middle of the key
    {{0, 4, 32, 32}, 40, 64},        // a key across tiles: none lies side by side
    {{8, 100, 8, 8}, 64, 8},         // a cell
    {{16, 108, 8, 8}, 72, 8},        // and its neighbour
    {{4, 0, 4, 4}, 70, 10},          // a small ball in part of a tile: it keeps pixels of its own
    {{0, 100, 8, 8}, 67, 40},        // off the grid: four tiles covered in part
    {{8, 100, 8, 8}, 96, 40},        // then one of them wholly again
    {{2, 2, 4, 4}, 98, 42},          // and in part once more
    {{120, 100, 16, 8}, 8, 56},      // past the atlas's right edge: only what the atlas holds
    {{0, 116, 24, 8}, 93, 64},       // past the surface's right edge: the part tile counts
    {{0, 4, 32, 32}, -8, 72},        // from left of the surface
    {{0, 4, 32, 32}, INT32_MIN, 0},  // nowhere
    {{0, 4, 32, 32}, 0, INT32_MAX},
};

// Whatever was painted, restoring any area gives the pixels of the same paints on a black surface.
TEST(BackgroundTilesTest, RestoringEqualsPaintingOnASurface) {
  const Surface atlas = Numbered(129, 124, 0x10000);
  const Surface big_atlas = Numbered(300, 300, 0x300000);  // beyond what a tile's source holds
  for (const Surface* source : {&atlas, &big_atlas}) {
    for (std::size_t count = 0; count <= std::size(kPaints); ++count) {
      Surface background(101, 83);
      BackgroundTiles tiles(101, 83);
      for (std::size_t i = 0; i < count; ++i) {
        const Paint& p = kPaints[i];
        const Rect sprite = source == &big_atlas ? Rect{p.sprite.x + 150, p.sprite.y + 150,
                                                        p.sprite.width, p.sprite.height}
                                                 : p.sprite;
        Copy(*source, sprite.x, sprite.y, sprite.width, sprite.height, background, p.dx, p.dy);
        tiles.Paint(*source, sprite, p.dx, p.dy);
      }
      for (const Rect& area :
           {Rect{0, 0, 101, 83}, Rect{3, 5, 4, 4}, Rect{65, 7, 20, 3}, Rect{90, 60, 40, 40},
            Rect{-5, -5, 12, 12}, Rect{66, 39, 1, 1}, Rect{10, 0, 40, 8}, Rect{5, 12, 19, 30}}) {
        Surface expected = Numbered(101, 83, 0x800000);  // untouched outside the area
        Surface restored = expected;
        Copy(background, area.x, area.y, area.width, area.height, expected, area.x, area.y);
        tiles.Restore(area, *source, restored);
        ASSERT_EQ(restored, expected) << count << " paints, area " << area.x << "," << area.y;
      }
      for (std::int32_t y = 0; y < 83; ++y) {
        for (std::int32_t x = 0; x < 101; ++x)
          ASSERT_EQ(tiles.At(*source, x, y), background.At(x, y)) << x << "," << y;
      }
    }
  }
}

// Shows() may say yes only where copying the block would change nothing, and says yes for a
// block painted on whole tiles.
TEST(BackgroundTilesTest, ShowsOnlyWhatCopyingWouldLeaveAlone) {
  const Surface atlas = Numbered(129, 124, 0x10000);
  Surface background(101, 83);
  BackgroundTiles tiles(101, 83);
  for (const Paint& p : kPaints) {
    Copy(atlas, p.sprite.x, p.sprite.y, p.sprite.width, p.sprite.height, background, p.dx, p.dy);
    tiles.Paint(atlas, p.sprite, p.dx, p.dy);
  }
  EXPECT_TRUE(tiles.Shows({32, 32, 32, 32}, 32, 36));  // the second key, untouched since
  EXPECT_TRUE(tiles.Shows({96, 64, 5, 8}, 3, 116));    // a part tile at the right edge
  EXPECT_FALSE(tiles.Shows({32, 32, 32, 32}, 0, 4));   // another block there
  EXPECT_FALSE(tiles.Shows({0, 0, 32, 32}, 0, 4));     // painted over in part since
  EXPECT_FALSE(tiles.Shows({64, 40, 8, 8}, 0, 100));   // own pixels, not a block
  EXPECT_FALSE(tiles.Shows({33, 32, 8, 8}, 33, 36));   // off the grid
  EXPECT_FALSE(tiles.Shows({96, 64, 8, 8}, 0, 116));   // past the edge
  // Every yes is right, over a sweep of places and blocks.
  for (std::int32_t y = 0; y < 83; y += 8) {
    for (std::int32_t x = 0; x < 101; x += 8) {
      for (std::int32_t sy = 0; sy + 8 <= 124; sy += 4) {
        for (std::int32_t sx = 0; sx + 8 <= 129; sx += 4) {
          const Rect to = Intersect({x, y, 8, 8}, background.Bounds());
          if (!tiles.Shows(to, sx, sy)) continue;
          Surface copied = background;
          Copy(atlas, sx, sy, to.width, to.height, copied, to.x, to.y);
          ASSERT_EQ(copied, background) << x << "," << y << " from " << sx << "," << sy;
        }
      }
    }
  }
}

}  // namespace
}  // namespace marulex
