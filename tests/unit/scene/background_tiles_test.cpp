#include "scene/background_tiles.h"

#include <gtest/gtest.h>

#include <climits>
#include "tests/support/numbered_surface.h"

namespace marulex {
namespace {

// Whatever was painted, restoring any area gives the pixels of copying it from the background.
TEST(BackgroundTilesTest, RestoringEqualsCopyingFromTheBackground) {
  struct Paint {
    Rect sprite;
    std::int32_t dx, dy;
  };
  const Paint paints[] = {
      {{0, 4, 32, 32}, 0, 0},          // a key on the grid: four tiles side by side in the atlas
      {{32, 36, 32, 32}, 32, 32},      // another frame of the atlas
      {{0, 116, 8, 8}, 16, 8},         // a cell in the middle of the key
      {{0, 4, 32, 32}, 40, 64},        // a key across tiles: none lies side by side
      {{8, 100, 8, 8}, 64, 8},         // a cell
      {{16, 108, 8, 8}, 72, 8},        // and its neighbour
      {{4, 0, 4, 4}, 70, 10},          // a small ball in part of a tile: that tile is read back
      {{0, 100, 8, 8}, 67, 40},        // off the grid: four tiles covered in part
      {{8, 100, 8, 8}, 96, 40},        // then one of them wholly again
      {{120, 100, 16, 8}, 8, 56},      // past the atlas's right edge: only what the atlas holds
      {{0, 116, 24, 8}, 93, 64},       // past the surface's right edge: the part tile counts
      {{0, 4, 32, 32}, -8, 72},        // from left of the surface
      {{0, 4, 32, 32}, INT32_MIN, 0},  // nowhere
      {{0, 4, 32, 32}, 0, INT32_MAX},
  };
  const Surface atlas = Numbered(129, 124, 0x10000);
  const Surface big_atlas = Numbered(300, 300, 0x300000);  // beyond what a tile's source holds
  for (const Surface* source : {&atlas, &big_atlas}) {
    for (std::size_t count = 0; count <= std::size(paints); ++count) {
      Surface background = Numbered(101, 83, 0x800000);  // tiles never painted: read back
      BackgroundTiles tiles(101, 83);
      for (std::size_t i = 0; i < count; ++i) {
        const Paint& p = paints[i];
        const Rect sprite = source == &big_atlas ? Rect{p.sprite.x + 150, p.sprite.y + 150,
                                                        p.sprite.width, p.sprite.height}
                                                 : p.sprite;
        Copy(*source, sprite.x, sprite.y, sprite.width, sprite.height, background, p.dx, p.dy);
        tiles.Painted(*source, sprite, p.dx, p.dy);
      }
      for (const Rect& area :
           {Rect{0, 0, 101, 83}, Rect{3, 5, 4, 4}, Rect{65, 7, 20, 3}, Rect{90, 60, 40, 40},
            Rect{-5, -5, 12, 12}, Rect{66, 39, 1, 1}, Rect{10, 0, 40, 8}, Rect{5, 12, 19, 30}}) {
        Surface expected(101, 83);
        Surface restored(101, 83);
        Copy(background, area.x, area.y, area.width, area.height, expected, area.x, area.y);
        tiles.Restore(area, *source, background, restored);
        ASSERT_EQ(restored, expected) << count << " paints, area " << area.x << "," << area.y;
      }
    }
  }
}

}  // namespace
}  // namespace marulex
