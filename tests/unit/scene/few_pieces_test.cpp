#include "scene/few_pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace marulex {
namespace {

using Rects = std::vector<Rect>;

TEST(FewPiecesTest, UpToTheLimitThePiecesGoAsTheyAre) {
  FewPieces few;
  const Rects pieces(FewPieces::kMostPieces, Rect{3, 4, 5, 6});
  const std::span<const Rect> covered = few.Cover(pieces, 100, 100);
  EXPECT_TRUE(std::equal(covered.begin(), covered.end(), pieces.begin(), pieces.end()));
  EXPECT_TRUE(few.Cover({}, 100, 100).empty());
}

TEST(FewPiecesTest, ManyPiecesBecomeTheBlocksThatHoldThem) {
  FewPieces few;
  for (const auto& [w, h] : {std::pair{1003, 301}, std::pair{64, 2000}}) {
    Rects dots;
    for (std::int32_t i = 0; i < 100; ++i)
      dots.push_back({(i * 37) % w, (i * 53) % h, 2, 1});
    dots.push_back({w - 1, h - 1, 5, 5});  // reaching past the surface
    const std::span<const Rect> blocks = few.Cover(dots, w, h);
    ASSERT_LT(blocks.size(), dots.size());
    for (const Rect& dot : dots) {  // every dot's part on the surface inside a block
      const Rect on = Intersect(dot, {0, 0, w, h});
      EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(),
                              [&](const Rect& b) { return Intersect(on, b) == on; }));
    }
    for (const Rect& b : blocks) {  // on the block grid, within the surface, each holding a dot
      EXPECT_EQ(b.x % FewPieces::kBlock, 0);
      EXPECT_EQ(b.y % FewPieces::kBlock, 0);
      EXPECT_EQ(Intersect(b, {0, 0, w, h}), b);
      for (std::int32_t x = b.x; x < b.x + b.width; x += FewPieces::kBlock) {
        const Rect block{x, b.y, FewPieces::kBlock, FewPieces::kBlock};
        EXPECT_TRUE(std::any_of(dots.begin(), dots.end(),
                                [&](const Rect& dot) { return !Intersect(dot, block).Empty(); }));
      }
    }
  }
  // Nothing of one call is left over for the next.
  const Rects far(FewPieces::kMostPieces + 1, Rect{0, 0, 1, 1});
  const std::span<const Rect> again = few.Cover(far, 64, 2000);
  EXPECT_EQ(Rects(again.begin(), again.end()), (Rects{{0, 0, 32, 32}}));
}

}  // namespace
}  // namespace marulex
