// The built-in atlas, pixel by pixel, against the sprites as they are meant to look. The
// expectations are typed in here on their own; nothing is taken from the generator.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>

#include "scene/atlas.h"

namespace marulex {
namespace {

// Decoded once on first use and shared by every test, so each check reads the same surface however
// many pixels it visits.
const Surface& Atlas() {
  static const Surface atlas = LoadAtlas();
  return atlas;
}

std::string Where(std::int32_t x, std::int32_t y) {
  return "at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// Compares the atlas at (left, top) with a pattern of letters, one per pixel.
template <std::size_t kRows>
void ExpectPattern(std::int32_t left, std::int32_t top, const std::array<const char*, kRows>& rows,
                   const std::map<char, std::uint32_t>& colours) {
  // Row r and letter i map to pixel (left + i, top + r); a letter missing from colours makes
  // colours.at throw, which fails the test instead of skipping the pixel.
  for (std::size_t r = 0; r < kRows; ++r) {
    const std::string row = rows[r];
    for (std::size_t i = 0; i < row.size(); ++i) {
      const auto x = left + static_cast<std::int32_t>(i);
      const auto y = top + static_cast<std::int32_t>(r);
      EXPECT_EQ(Atlas().At(x, y), Rgb(colours.at(row[i]))) << Where(x, y) << " letter " << row[i];
    }
  }
}

// ASSERT_EQ ends this helper at the first wrong pixel, so a wrongly filled area reports one place
// instead of thousands.
void ExpectFilled(const Rect& area, std::uint32_t rgb) {
  for (std::int32_t y = area.y; y < area.y + area.height; ++y) {
    for (std::int32_t x = area.x; x < area.x + area.width; ++x) {
      ASSERT_EQ(Atlas().At(x, y), Rgb(rgb)) << Where(x, y);
    }
  }
}

TEST(Atlas, HasTheAtlasSizeAndMatchesTheSpriteRectangles) {
  // The sizes follow from the layout: 4 rows of small balls, 3 key rows of 32 from y 4 to 100,
  // then free cells, big balls and fixed cells of 8 rows each from 100 to 124; four 32-wide key
  // frames reach x 128, and one more column makes 129.
  ASSERT_EQ(Atlas().width, 129);
  ASSERT_EQ(Atlas().height, 124);
  for (std::int32_t c = 0; c < 3; ++c) {
    EXPECT_EQ(SmallBallSprite(c), (Rect{4 * c, 0, 4, 4}));
    EXPECT_EQ(KeySprite(64, c), (Rect{64, 32 * c + 4, 32, 32}));
    EXPECT_EQ(CellSprite(0, c), (Rect{8 * c, 100, 8, 8}));
    EXPECT_EQ(BigBallSprite(c), (Rect{8 * c, 108, 8, 8}));
    EXPECT_EQ(CellSprite(1, c), (Rect{8 * c, 116, 8, 8}));
  }
  EXPECT_EQ(ShadowSprite(), (Rect{12, 0, 4, 3}));
}

TEST(Atlas, IsStoredWithEightBitsAPixelAndAPaletteOfTheColoursUsed) {
  const std::span<const std::uint8_t> bmp = AtlasBmpBytes();
  // 54 bytes are the 14-byte file header and the 40-byte info header; every field read below lies
  // inside them, the last at bytes 46 to 49.
  ASSERT_GE(bmp.size(), 54u);
  const auto u32 = [&](std::size_t at) {
    return std::uint32_t{bmp[at]} | std::uint32_t{bmp[at + 1]} << 8 |
           std::uint32_t{bmp[at + 2]} << 16 | std::uint32_t{bmp[at + 3]} << 24;
  };
  EXPECT_EQ(u32(14), 40u);                             // BITMAPINFOHEADER
  EXPECT_EQ(bmp[28] | bmp[29] << 8, 8);                // bits per pixel
  EXPECT_EQ(u32(30), 0u);                              // BI_RGB
  EXPECT_EQ(static_cast<std::int32_t>(u32(22)), 124);  // bottom-up
  const std::set<Pixel> used(Atlas().pixels.begin(), Atlas().pixels.end());
  // The palette's used-colour count must equal the number of distinct pixels in the decoded atlas,
  // so the palette holds exactly the colours that appear.
  EXPECT_EQ(u32(46), used.size());
}

TEST(Atlas, SmallBallsShareOnePatternInTheirOwnColours) {
  constexpr std::array<const char*, 4> kPattern = {"OLLO", "LHLS", "LLSS", "OSSO"};
  const std::array<std::map<char, std::uint32_t>, 3> colours = {{
      {{'O', 0x007F00}, {'L', 0x7FFFAA}, {'H', 0xD4FFFF}, {'S', 0x00BF55}},
      {{'O', 0x555F00}, {'L', 0xFFFF55}, {'H', 0xFFFFFF}, {'S', 0xA6CA00}},
      {{'O', 0x2A0055}, {'L', 0xAA7FFF}, {'H', 0xD4DFFF}, {'S', 0x7F00AA}},
  }};
  for (std::int32_t c = 0; c < 3; ++c) {
    SCOPED_TRACE("colour set " + std::to_string(c));
    // The three balls sit side by side, 4 pixels apart, in the atlas's top 4 rows.
    ExpectPattern(4 * c, 0, kPattern, colours[static_cast<std::size_t>(c)]);
  }
}

// The cell-row filler is every pixel right of the three 8-wide cell columns, x 24 to 128, across
// all 24 cell rows.
TEST(Atlas, FillerAreasAreBlackAndTheCellRowsFiller) {
  ExpectFilled({12, 0, 117, 4}, 0x000000);  // right of the small balls, holds the shadow
  ExpectFilled({128, 4, 1, 96}, 0x000000);  // the column beside the keys
  ExpectFilled({24, 100, 105, 24}, 0x7F5F55);
}

// Light L, dark D and face F of the keys in each colour set.
const std::array<std::map<char, std::uint32_t>, 3> kKeyColours = {{
    {{'L', 0xAA7F55}, {'D', 0x553F55}, {'F', 0x7F5F55}},
    {{'L', 0xAA7FAA}, {'D', 0x553F55}, {'F', 0x7F3F55}},
    {{'L', 0x7FBFAA}, {'D', 0x2A3F55}, {'F', 0x557F55}},
}};

// Frame f is the 32-wide column at 32 * f and colour set c the key row at 32 * c + 4, the same
// rows KeySprite reports.
Pixel KeyPixel(std::int32_t f, std::int32_t c, std::int32_t x, std::int32_t y) {
  return Atlas().At(32 * f + x, 32 * c + 4 + y);
}

// True only on the one-pixel border of the inclusive rectangle; pixels inside it or outside it
// give false.
bool OnOutline(std::int32_t x, std::int32_t y, std::int32_t left, std::int32_t top,
               std::int32_t right, std::int32_t bottom) {
  const bool in = x >= left && x <= right && y >= top && y <= bottom;
  return in && (x == left || x == right || y == top || y == bottom);
}

TEST(Atlas, KeyAtRestIsDrawnInRingsOfLightDarkAndFace) {
  for (std::int32_t c = 0; c < 3; ++c) {
    const std::map<char, std::uint32_t>& key = kKeyColours[static_cast<std::size_t>(c)];
    const std::uint32_t light = key.at('L'), dark = key.at('D'), face = key.at('F');
    for (std::int32_t y = 0; y < 32; ++y) {
      for (std::int32_t x = 0; x < 32; ++x) {
        // The last drawing step that covers a pixel decides its colour.
        std::uint32_t expected = y <= 26 ? light : (y <= 30 ? face : dark);
        // Traced: (2, 2) is light from its row and lies on neither outline nor in the face; (28,
        // 22) sits on the right edge of the inner outline and turns dark; (27, 22) is inside the
        // face and ends as face.
        if (OnOutline(x, y, 1, 1, 30, 25) || OnOutline(x, y, 3, 3, 28, 23)) expected = dark;
        if (x >= 5 && x <= 27 && y >= 5 && y <= 22) expected = face;
        ASSERT_EQ(KeyPixel(0, c, x, y), Rgb(expected)) << "set " << c << Where(x, y);
      }
    }
    // What the rings come to: an L ring at columns 2 and 29 and rows 2 and 24, an L line along
    // the top and left of the face and none along its right and bottom.
    for (std::int32_t i = 2; i <= 29; ++i) {
      EXPECT_EQ(KeyPixel(0, c, i, 2), Rgb(light));
      EXPECT_EQ(KeyPixel(0, c, i, 24), Rgb(light));
    }
    for (std::int32_t i = 2; i <= 24; ++i) {
      EXPECT_EQ(KeyPixel(0, c, 2, i), Rgb(light));
      EXPECT_EQ(KeyPixel(0, c, 29, i), Rgb(light));
    }
    for (std::int32_t i = 4; i <= 27; ++i)
      EXPECT_EQ(KeyPixel(0, c, i, 4), Rgb(light));
    for (std::int32_t i = 4; i <= 22; ++i)
      EXPECT_EQ(KeyPixel(0, c, 4, i), Rgb(light));
    // The face's bottom-right corner stays face while the pixel right of it and the one below it
    // are dark, so no light line bounds the face there.
    EXPECT_EQ(KeyPixel(0, c, 27, 22), Rgb(face));
    EXPECT_EQ(KeyPixel(0, c, 28, 22), Rgb(dark));
    EXPECT_EQ(KeyPixel(0, c, 27, 23), Rgb(dark));
  }
}

TEST(Atlas, PressedKeysMoveTheInnerBlockDownAndShowDarkAboveIt) {
  for (std::int32_t c = 0; c < 3; ++c) {
    const Pixel dark = Rgb(kKeyColours[static_cast<std::size_t>(c)].at('D'));
    for (std::int32_t f = 1; f <= 3; ++f) {
      for (std::int32_t y = 0; y < 32; ++y) {
        for (std::int32_t x = 0; x < 32; ++x) {
          const bool in_block = x >= 2 && x <= 29 && y >= 2 && y <= 24;
          Pixel expected = KeyPixel(0, c, x, y);
          // Inside the block, frame f shows the rest frame's pixel f rows higher, and the block's
          // top f rows, y 2 to 1 + f, turn dark: for f = 2, rows 2 and 3 are dark and row 4 shows
          // rest row 2. Outside the block every pixel equals the rest frame's.
          if (in_block) expected = y <= 1 + f ? dark : KeyPixel(0, c, x, y - f);
          ASSERT_EQ(KeyPixel(f, c, x, y), expected) << "set " << c << " frame " << f << Where(x, y);
        }
      }
    }
  }
}

TEST(Atlas, CellTilesAreSolidWhenFreeAndEdgedWhenFixed) {
  // The free cell E; the fixed cell's top row and left column in its edge colour, the rest in
  // its body colour: a free cell and a fixed cell side by side, as patterns.
  constexpr std::array<const char*, 8> kFreeCell = {"EEEEEEEE", "EEEEEEEE", "EEEEEEEE", "EEEEEEEE",
                                                    "EEEEEEEE", "EEEEEEEE", "EEEEEEEE", "EEEEEEEE"};
  constexpr std::array<const char*, 8> kFixedCell = {"GGGGGGGG", "GBBBBBBB", "GBBBBBBB",
                                                     "GBBBBBBB", "GBBBBBBB", "GBBBBBBB",
                                                     "GBBBBBBB", "GBBBBBBB"};
  const std::array<std::map<char, std::uint32_t>, 3> colours = {{
      {{'E', 0x2A3F55}, {'G', 0x808000}, {'B', 0xFFDF00}},
      {{'E', 0x007F00}, {'G', 0xAA5FAA}, {'B', 0x7F0055}},
      {{'E', 0x7F3F00}, {'G', 0x2A3F55}, {'B', 0x008080}},
  }};
  for (std::int32_t c = 0; c < 3; ++c) {
    SCOPED_TRACE("colour set " + std::to_string(c));
    // Free cells are at y 100 and fixed cells at y 116, each colour set 8 pixels to the right of
    // the one before.
    ExpectPattern(8 * c, 100, kFreeCell, colours[static_cast<std::size_t>(c)]);
    ExpectPattern(8 * c, 116, kFixedCell, colours[static_cast<std::size_t>(c)]);
  }
}

TEST(Atlas, BigBallsFollowTheirTablesWithFreeCellCorners) {
  struct Ball {
    std::array<const char*, 8> rows;
    std::map<char, std::uint32_t> colours;
  };
  const std::array<Ball, 3> balls = {{
      {{"EEAAAAEE", "EABBBACE", "ABBBAACD", "AAAAAACD", "CAAAACCD", "CCAACCDD", "ECCCCDDE",
        "EEDDDDEE"},
       {{'E', 0x2A3F55}, {'A', 0xD4DFFF}, {'B', 0xFFFFFF}, {'C', 0xAABFAA}, {'D', 0x808080}}},
      {{"EEAAAAEE", "EAABBBBE", "AABBBBBC", "AABBBBBC", "ABBBBBBC", "BBBBBBCC", "ECBBBCCE",
        "EECCCCEE"},
       {{'E', 0x007F00}, {'A', 0xFFBF55}, {'B', 0xFF7F00}, {'C', 0xAA5F00}}},
      {{"EEAAAAEE", "EAAAAABE", "AAAAABBC", "BAAAABBC", "BBBBBBBC", "BBBBBBCC", "EBBBDCCE",
        "EECCCCEE"},
       {{'E', 0x7F3F00}, {'A', 0xFFFFAA}, {'B', 0xFFDF55}, {'C', 0xD4BF55}, {'D', 0xFFDF00}}},
  }};
  for (std::int32_t c = 0; c < 3; ++c) {
    SCOPED_TRACE("colour set " + std::to_string(c));
    const Ball& ball = balls[static_cast<std::size_t>(c)];
    ExpectPattern(8 * c, 108, ball.rows, ball.colours);
    // The ball's top-left pixel is compared with the free cell's top-left in the same set, so the
    // corners must match the atlas's free cell itself, not only the colour tables typed in here.
    EXPECT_EQ(Atlas().At(8 * c, 108), Atlas().At(8 * c, 100)) << "corner shows the free cell";
  }
}

}  // namespace
}  // namespace marulex
