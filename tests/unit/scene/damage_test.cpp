#include "scene/damage.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace marulex {

void PrintTo(const Rect& r, std::ostream* out) {
  *out << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

namespace {

using Rects = std::vector<Rect>;

Rects Frame(Damage& damage, const Rects& drawn) {
  for (const Rect& r : drawn)
    damage.Add(r);
  damage.Finish();
  return damage.Rects();
}

TEST(DamageTest, ReportsWholeTilesOfWhatTheLastTwoFramesDrew) {
  Damage damage(1000, 100);
  EXPECT_EQ(Frame(damage, {{10, 10, 4, 4}}), (Rects{{8, 8, 8, 8}}));
  // This frame's drawing and the last one's, which this frame wiped.
  EXPECT_EQ(Frame(damage, {{100, 3, 4, 4}}), (Rects{{96, 0, 8, 8}, {8, 8, 8, 8}}));
  EXPECT_EQ(Frame(damage, {}), (Rects{{96, 0, 8, 8}}));
  EXPECT_EQ(Frame(damage, {}), Rects{});
  // Neighbouring tiles merge into one run, across the 64-tile words of a row too.
  EXPECT_EQ(Frame(damage, {{500, 50, 30, 2}, {530, 50, 2, 2}}), (Rects{{496, 48, 40, 8}}));
}

TEST(DamageTest, StaysOnTheSurfaceAndGoesWholeWhenPiecesCostMore) {
  Damage edge(1003, 500);
  EXPECT_EQ(Frame(edge, {{995, -3, 10, 20}, {-50, -50, 10, 10}}), (Rects{{992, 0, 11, 24}}));
  EXPECT_EQ(edge.Previous(), (Rects{{995, 0, 8, 17}}));  // as drawn, on the surface
  Damage busy(64, 64);  // 4096 pixels: sixteen pieces cost more than that
  Rects many;
  for (int i = 0; i < 16; ++i)
    many.push_back({i % 4 * 16 + 3, i / 4 * 16 + 5, 1, 1});  // one to a tile, none touching
  EXPECT_EQ(Frame(busy, many), (Rects{{0, 0, 64, 64}}));
  // Too many to restore one by one: the tiles they touched are what the next frame wipes.
  EXPECT_GT(busy.PreviousCost(), 4096);
  Rects runs;
  busy.ForEachPreviousRun([&](const Rect& r) { runs.push_back(r); });
  ASSERT_EQ(runs.size(), 16u);
  EXPECT_EQ(runs[5], (Rect{16, 16, 8, 8}));
  EXPECT_EQ(Frame(busy, {}), (Rects{{0, 0, 64, 64}}));  // the wipe of that frame is whole too
  EXPECT_EQ(Frame(busy, {{1, 1, 1, 1}}), (Rects{{0, 0, 8, 8}}));
  Damage empty(0, 0);
  EXPECT_EQ(Frame(empty, {{0, 0, 5, 5}}), Rects{});
}

// The pieces go to the screen as one clip list, which must be banded: rectangles that share a
// row share their top and height and lie left to right with gaps, and bands follow each other
// downward. Rows of tiles cut alike join into one band.
TEST(DamageTest, ChangedRectanglesAreJoinedBandsOfTiles) {
  Damage damage(1003, 301);
  Rects dots;
  for (std::int32_t i = 0; i < 300; ++i)
    dots.push_back({(i * 37) % 1000, (i * 53) % 300, 1 + i % 9, 1 + i % 5});
  dots.push_back({600, 100, 40, 60});  // one tall piece: a band of many tile rows
  const auto frame_dots = [&](int frame) {
    return frame < 0 ? Rects{}
                     : Rects(dots.begin() + frame * 100,
                             frame == 2 ? dots.end() : dots.begin() + frame * 100 + 100);
  };
  for (int frame = 0; frame < 3; ++frame) {
    const Rects drawn = frame_dots(frame);
    const Rects bands = Frame(damage, drawn);
    std::vector<bool> covered(1003 * 301, false);
    for (std::size_t i = 0; i < bands.size(); ++i) {
      const Rect& b = bands[i];
      EXPECT_EQ(Intersect(b, {0, 0, 1003, 301}), b);
      EXPECT_EQ(b.x % kTile, 0);
      EXPECT_EQ(b.y % kTile, 0);
      if (i > 0) {
        const Rect& a = bands[i - 1];
        if (a.y == b.y) {
          EXPECT_EQ(a.height, b.height);
          EXPECT_GT(b.x, a.x + a.width);
        } else {
          EXPECT_GE(b.y, a.y + a.height);
        }
      }
      for (std::int32_t y = b.y; y < b.y + b.height; ++y)
        for (std::int32_t x = b.x; x < b.x + b.width; ++x)
          covered[static_cast<std::size_t>(y * 1003 + x)] = true;
    }
    // Exactly the tiles this frame or the one before drew on.
    const Rects previous = frame_dots(frame - 1);
    for (std::int32_t y = 0; y < 301; ++y) {
      for (std::int32_t x = 0; x < 1003; ++x) {
        const Rect tile{x / 8 * 8, y / 8 * 8, 8, 8};
        bool drawn_on = false;
        for (const Rects* list : {&drawn, &previous})
          for (const Rect& r : *list)
            drawn_on |= !Intersect(r, tile).Empty();
        ASSERT_EQ(covered[static_cast<std::size_t>(y * 1003 + x)], drawn_on) << x << "," << y;
      }
    }
    // Joined: no two bands one above the other with the same cut.
    for (std::size_t i = 0; i < bands.size(); ++i) {
      for (std::size_t k = i + 1; k < bands.size(); ++k) {
        if (bands[k].y == bands[i].y + bands[i].height && bands[k].x == bands[i].x &&
            bands[k].width == bands[i].width) {
          const auto row = [&](std::int32_t y) {
            Rects r;
            for (const Rect& b : bands)
              if (b.y == y) r.push_back({b.x, 0, b.width, 0});
            return r;
          };
          EXPECT_NE(row(bands[i].y), row(bands[k].y)) << "bands at " << bands[i].y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace marulex
