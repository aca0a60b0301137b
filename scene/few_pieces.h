// A frame's changed rectangles in a few pieces, for a screen that pays more for each piece it is
// sent than for the pixels in it: up to kMostPieces rectangles go as they are; past that, rows of
// whole kBlock x kBlock blocks that hold them, a few more pixels but far fewer pieces.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scene/surface.h"

namespace marulex {

class FewPieces {
 public:
  static constexpr std::size_t kMostPieces = 64;
  static constexpr std::int32_t kBlock = 32;

  // `changed` lies on a width x height surface; the blocks are clipped to it. The result stays
  // valid until the next call.
  std::span<const Rect> Cover(std::span<const Rect> changed, std::int32_t width,
                              std::int32_t height);

 private:
  std::int32_t columns_ = 0;  // blocks across
  std::int32_t rows_ = 0;
  std::size_t words_per_row_ = 0;
  std::vector<std::uint64_t> marks_;  // one bit per block, row by row
  std::vector<Rect> rects_;
};

}  // namespace marulex
