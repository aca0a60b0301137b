/*
 * Turns a frame's changed rectangles into a few pieces. Up to kMostPieces rectangles come back as
 * they are. Beyond that, they are marked on a reused bitset of 32 x 32 blocks, and each block row
 * is read out as runs of marked blocks, clipped to the surface. Reading out clears the bits, so
 * the next call starts with an empty grid.
 */
#include "scene/few_pieces.h"

#include <algorithm>
#include <bit>

namespace marulex {

std::span<const Rect> FewPieces::Cover(std::span<const Rect> changed, std::int32_t width,
                                       std::int32_t height) {
  if (changed.size() <= kMostPieces) return changed;
  const Rect bounds{0, 0, std::max(width, 0), std::max(height, 0)};
  const std::int32_t columns = (bounds.width + kBlock - 1) / kBlock;
  const std::int32_t rows = (bounds.height + kBlock - 1) / kBlock;
  // The grid is rebuilt only when the surface's block count changes; otherwise the previous
  // read-out left every bit zero.
  if (columns != columns_ || rows != rows_) {
    columns_ = columns;
    rows_ = rows;
    words_per_row_ = (static_cast<std::size_t>(columns) + 63) / 64;
    marks_.assign(words_per_row_ * static_cast<std::size_t>(rows), 0);
  }
  for (const Rect& rect : changed) {
    const Rect on = Intersect(rect, bounds);
    if (on.Empty()) continue;
    // Block rows that the clipped rectangle touches: y 30, height 5 spans rows 0 to 1.
    for (std::int32_t row = on.y / kBlock; row <= (on.y + on.height - 1) / kBlock; ++row) {
      std::uint64_t* words = &marks_[static_cast<std::size_t>(row) * words_per_row_];
      for (std::int32_t column = on.x / kBlock; column <= (on.x + on.width - 1) / kBlock;
           ++column) {
        words[column / 64] |= std::uint64_t{1} << (column % 64);
      }
    }
  }
  rects_.clear();
  for (std::int32_t row = 0; row < rows_; ++row) {
    std::uint64_t* words = &marks_[static_cast<std::size_t>(row) * words_per_row_];
    std::int32_t run_start = -1;
    const auto flush = [&](std::int32_t end) {
      if (run_start < 0) return;
      rects_.push_back(Intersect(
          {run_start * kBlock, row * kBlock, (end - run_start) * kBlock, kBlock}, bounds));
      run_start = -1;
    };
    for (std::size_t w = 0; w < words_per_row_; ++w) {
      const std::uint64_t bits = words[w];
      words[w] = 0;  // ready for the next call
      for (std::int32_t bit = 0; bit < 64; ++bit) {
        const auto column = static_cast<std::int32_t>(w * 64) + bit;
        if ((bits >> bit) & 1) {
          if (run_start < 0) run_start = column;
        } else {
          // An unmarked block ends any open run; `column` is the run's exclusive end.
          flush(column);
        }
      }
    }
    // Closes a run that reaches the last word's final bit; Intersect trims its width to the
    // surface.
    flush(static_cast<std::int32_t>(words_per_row_ * 64));
  }
  return rects_;
}

}  // namespace marulex
