#include "scene/tile_marks.h"

#include <gtest/gtest.h>

#include <vector>

namespace marulex {

void PrintTo(const Rect& r, std::ostream* out) {
  *out << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

namespace {

using Rects = std::vector<Rect>;

constexpr std::int32_t kWidth = 1003;  // more than one word of tiles a row, and a part tile
constexpr std::int32_t kHeight = 605;  // more than one word of tile rows, and a part tile row

// Which pixels a list of rectangles covers, and how often.
std::vector<int> Coverage(const Rects& rects) {
  std::vector<int> covered(kWidth * kHeight, 0);
  for (const Rect& r : rects) {
    for (std::int32_t y = r.y; y < r.y + r.height; ++y)
      for (std::int32_t x = r.x; x < r.x + r.width; ++x)
        ++covered[static_cast<std::size_t>(y * kWidth + x)];
  }
  return covered;
}

// Marks made of many rectangles (some across words, some off the surface, some tiles by bits).
TileMarks Marked(Rects& drawn) {
  TileMarks marks(kWidth, kHeight);
  for (std::int32_t i = 0; i < 400; ++i) {
    drawn.push_back({(i * 37) % 1040 - 20, (i * 53) % 640 - 20, 1 + i % 19, 1 + i % 7});
  }
  drawn.push_back({500, 100, 40, 60});   // tall: a band of many tile rows
  drawn.push_back({-5, 590, 2000, 30});  // across the whole width, past the bottom
  for (const Rect& r : drawn)
    marks.Add(r);
  return marks;
}

// The tiles that any of `drawn` touches, found the plain way: whether the tile holding pixel
// (x, y) is one of them.
class Touched {
 public:
  explicit Touched(const Rects& drawn) : tiles_(static_cast<std::size_t>(kColumns * kRows), false) {
    for (const Rect& r : drawn) {
      const Rect on = Intersect(r, {0, 0, kWidth, kHeight});
      if (on.Empty()) continue;
      for (std::int32_t y = on.y / kTile; y <= (on.y + on.height - 1) / kTile; ++y)
        for (std::int32_t x = on.x / kTile; x <= (on.x + on.width - 1) / kTile; ++x)
          tiles_[static_cast<std::size_t>(y * kColumns + x)] = true;
    }
  }
  bool operator()(std::int32_t x, std::int32_t y) const {
    return tiles_[static_cast<std::size_t>(y / kTile * kColumns + x / kTile)];
  }

 private:
  static constexpr std::int32_t kColumns = (kWidth + kTile - 1) / kTile;
  static constexpr std::int32_t kRows = (kHeight + kTile - 1) / kTile;
  std::vector<bool> tiles_;
};

TEST(TileMarksTest, RunsCoverExactlyTheMarkedTilesOnce) {
  Rects drawn;
  const TileMarks marks = Marked(drawn);
  const Touched touched(drawn);
  Rects runs;
  marks.ForEachRun([&](const Rect& r) { runs.push_back(r); });
  const std::vector<int> covered = Coverage(runs);
  std::int64_t tiles = 0;
  for (std::int32_t y = 0; y < kHeight; ++y) {
    for (std::int32_t x = 0; x < kWidth; ++x) {
      ASSERT_EQ(covered[static_cast<std::size_t>(y * kWidth + x)], touched(x, y) ? 1 : 0)
          << x << "," << y;
      tiles += x % kTile == 0 && y % kTile == 0 && touched(x, y);
    }
  }
  EXPECT_EQ(marks.Count(), tiles);
  // What ForEachIn gives of an area is that area's part in marked tiles.
  for (const Rect& area : {Rect{0, 0, kWidth, kHeight}, Rect{3, 5, 600, 9}, Rect{990, 580, 40, 40},
                           Rect{-10, -10, 30, 30}}) {
    Rects parts;
    marks.ForEachIn(area, [&](const Rect& r) { parts.push_back(r); });
    const std::vector<int> in = Coverage(parts);
    for (std::int32_t y = 0; y < kHeight; ++y) {
      for (std::int32_t x = 0; x < kWidth; ++x) {
        const bool inside = !Intersect(area, {x, y, 1, 1}).Empty();
        ASSERT_EQ(in[static_cast<std::size_t>(y * kWidth + x)], inside && touched(x, y) ? 1 : 0)
            << x << "," << y;
      }
    }
  }
}

// Bands go to the server as one clip list, which must be banded: rectangles that share a row share
// their top and height and lie left to right apart, and bands follow each other downward. Gaps of
// up to `bridge` tiles within a row are covered too, and nothing else is.
TEST(TileMarksTest, BandsAreBandedAndBridgeOnlySmallGaps) {
  Rects drawn;
  const TileMarks marks = Marked(drawn);
  const Touched touched(drawn);
  for (const std::int32_t bridge : {0, 2, 200}) {
    Rects bands;
    marks.ForEachBand(bridge, [&](const Rect& r) { bands.push_back(r); });
    ASSERT_FALSE(bands.empty());
    for (std::size_t i = 1; i < bands.size(); ++i) {
      const Rect& a = bands[i - 1];
      const Rect& b = bands[i];
      if (a.y == b.y) {
        EXPECT_EQ(a.height, b.height);
        // More than `bridge` tiles apart.
        EXPECT_GT(b.x - (a.x + a.width), bridge * kTile) << "bridge " << bridge;
      } else {
        EXPECT_GE(b.y, a.y + a.height);
      }
    }
    const std::vector<int> covered = Coverage(bands);
    for (std::int32_t y = 0; y < kHeight; ++y) {
      for (std::int32_t x = 0; x < kWidth; ++x) {
        const int times = covered[static_cast<std::size_t>(y * kWidth + x)];
        ASSERT_LE(times, 1);
        if (touched(x, y)) {
          ASSERT_EQ(times, 1) << x << "," << y;
        }
        if (times == 1 && !touched(x, y)) {
          // A bridged gap: marked tiles on both sides within the same row, close enough.
          bool left = false, right = false;
          const std::int32_t column = x / kTile;
          for (std::int32_t d = 1; d <= bridge + 1; ++d) {
            left |= column - d >= 0 && touched((column - d) * kTile, y);
            right |= (column + d) * kTile < kWidth && touched((column + d) * kTile, y);
          }
          ASSERT_TRUE(left && right) << x << "," << y << " bridge " << bridge;
        }
      }
    }
  }
}

TEST(TileMarksTest, TilesByBitsClearAndAddOtherMarks) {
  TileMarks marks(kWidth, kHeight);
  // Bits across a word boundary of the row (tiles 60 to 67) and past the right edge.
  marks.AddTiles(3, 60, 0xFF);
  marks.AddTiles(4, 120, 0xFFFF);  // tiles 120 to 135: only 120 to 125 exist
  marks.AddTiles(-1, 0, 1);        // no such row
  marks.AddTiles(5, 126, 1);       // no such tile
  Rects runs;
  marks.ForEachRun([&](const Rect& r) { runs.push_back(r); });
  EXPECT_EQ(runs, (Rects{{480, 24, 64, 8}, {960, 32, 43, 8}}));
  TileMarks other(kWidth, kHeight);
  other.Add(Rect{0, 600, 1, 1});
  marks.Add(other);
  EXPECT_EQ(marks.Count(), 8 + 6 + 1);
  marks.Clear();
  EXPECT_EQ(marks.Count(), 0);
  runs.clear();
  marks.ForEachRun([&](const Rect& r) { runs.push_back(r); });
  EXPECT_TRUE(runs.empty());
  TileMarks empty(0, 0);
  empty.Add(Rect{0, 0, 5, 5});
  EXPECT_EQ(empty.Count(), 0);
}

}  // namespace
}  // namespace marulex
