// Which parts of a surface a frame drew over: the rectangles themselves, and marks on a grid of
// 8 x 8 tiles. A frame of this program changes what it draws and what the frame before it drew
// (wiped back to the background), so it presents the union of the last two frames' marks, and it
// wipes what the previous frame drew: its rectangles while they are few, else its tiles. Any
// number of overlapping sprites collapse into a short list of rectangles, and the cost follows
// the sprites, not the size of the surface.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "scene/surface.h"

namespace marulex {

class Damage {
 public:
  Damage(std::int32_t width, std::int32_t height);

  // The whole surface changed in this frame.
  void AddAll() { all_ = true; }
  // This frame drew over `area` (the part on the surface counts).
  void Add(const Rect& area) {
    // Nearly every rectangle lies wholly on the surface.
    if (area.x >= 0 && area.y >= 0 && area.width > 0 && area.height > 0 &&
        area.width <= width_ - area.x && area.height <= height_ - area.y) {
      AddOnSurface(area);
    } else {
      AddClipped(area);
    }
  }
  // Ends the frame: Rects() then covers what this frame and the one before it drew, and the
  // marks of this frame become the previous frame's.
  void Finish();

  // Disjoint rectangles of whole tiles (clipped to the surface) covering every changed pixel, in
  // bands from the top: the rectangles of a band share their top and height and lie left to right
  // with gaps between them, and a band lies wholly below the one before it. Empty when nothing
  // changed; the whole surface when the pieces would cost more than the whole.
  const std::vector<Rect>& Rects() const { return rects_; }
  // What showing a piece costs the screen, in pixels of a whole surface shown: a piece of its own,
  // and scattered rows that each cost more than their share of one long copy.
  static constexpr std::int64_t kPieceCost = 256;
  static constexpr std::int64_t kPiecePixelCost = 2;

  // What restoring the previous frame's drawing rectangle by rectangle costs, in pixels copied:
  // each rectangle's pixels plus kRectCost for the rectangle, whose rows lie far apart in memory.
  // Past the surface's pixels, Previous() is incomplete; the previous frame's tiles are not.
  std::int64_t PreviousCost() const { return last_.cost; }
  static constexpr std::int64_t kRectCost = 512;
  // The rectangles (on the surface) that the previous frame drew over, as drawn: they may
  // overlap.
  const std::vector<Rect>& Previous() const { return last_.drawn; }
  // How many tiles the previous frame drew on.
  std::int64_t PreviousTiles() const;
  // Calls visit(rect) with rectangles of whole tiles (clipped to the surface), row by row, that
  // together cover what the previous frame drew over.
  template <typename Visit>
  void ForEachPreviousRun(Visit&& visit) const {
    ScanRuns(last_, last_, visit);
  }

 private:
  struct Marks {
    std::vector<std::uint64_t> tiles;  // one bit per tile, row by row
    std::vector<std::uint64_t> rows;   // one bit per tile row holding a marked tile
    std::vector<Rect> drawn;           // as added, until the cost passes the whole
    std::int64_t cost = 0;
  };

  void AddClipped(const Rect& area);
  // Add() of a rectangle that lies wholly on the surface.
  void AddOnSurface(const Rect& on) {
    // Past the cost of the whole, the rectangles are no longer worth keeping; the tiles still are.
    if (now_.cost <= whole_cost_) KeepRect(on);
    const auto first_column = static_cast<unsigned>(on.x) / kTile;
    const auto last_column = static_cast<unsigned>(on.x + on.width - 1) / kTile;
    const auto first_row = static_cast<unsigned>(on.y) / kTile;
    const auto last_row = static_cast<unsigned>(on.y + on.height - 1) / kTile;
    // A sprite is at most a few tiles wide and high, so nearly always within one word.
    if (first_column / 64 != last_column / 64 || first_row / 64 != last_row / 64) {
      MarkAcrossWords(first_column, last_column, first_row, last_row);
      return;
    }
    now_.rows[first_row / 64] |= BitsFromTo(first_row % 64, last_row % 64);
    const std::uint64_t columns = BitsFromTo(first_column % 64, last_column % 64);
    std::uint64_t* word = &now_.tiles[first_row * words_per_row_ + first_column / 64];
    for (unsigned row = first_row; row <= last_row; ++row, word += words_per_row_)
      *word |= columns;
  }
  void KeepRect(const Rect& on);
  void MarkAcrossWords(unsigned first_column, unsigned last_column, unsigned first_row,
                       unsigned last_row);
  // Bits first to last (inclusive, both within one 64-bit word).
  static std::uint64_t BitsFromTo(unsigned first, unsigned last) {
    return (~std::uint64_t{0} >> (63 - last)) & (~std::uint64_t{0} << first);
  }

  // Visits the runs of tiles marked in `a` or `b`, row by row.
  template <typename Visit>
  void ScanRuns(const Marks& a, const Marks& b, Visit&& visit) const;
  // Sets rects_ to the runs of tiles marked in now_ or last_, each band of tile rows that are cut
  // alike joined into one.
  void CoverWithRuns();

  std::int32_t width_;
  std::int32_t height_;
  std::int32_t columns_;  // tiles across, counting a part tile at the right
  std::int32_t rows_;
  std::size_t words_per_row_;
  std::int64_t whole_cost_;  // the surface's pixels: what handling it whole costs
  bool all_ = false;
  Marks now_;
  Marks last_;
  std::vector<Rect> rects_;
};

template <typename Visit>
void Damage::ScanRuns(const Marks& a, const Marks& b, Visit&& visit) const {
  const auto run = [&](std::size_t row, std::int32_t first, std::int32_t last) {
    visit(Intersect(
        {first * kTile, static_cast<std::int32_t>(row) * kTile, (last - first + 1) * kTile, kTile},
        {0, 0, width_, height_}));
  };
  for (std::size_t row_word = 0; row_word < a.rows.size(); ++row_word) {
    std::uint64_t rows = a.rows[row_word] | b.rows[row_word];
    for (; rows != 0; rows &= rows - 1) {
      const std::size_t row = row_word * 64 + static_cast<std::size_t>(std::countr_zero(rows));
      const std::size_t start = row * words_per_row_;
      std::int32_t run_start = -1;
      for (std::size_t w = 0; w < words_per_row_; ++w) {
        const std::uint64_t bits = a.tiles[start + w] | b.tiles[start + w];
        const auto base = static_cast<std::int32_t>(w * 64);
        // Alternate between finding the next marked tile (a run starts) and the next unmarked
        // one (the run ends).
        for (unsigned at = 0; at < 64;) {
          const std::uint64_t from_at = ~((std::uint64_t{1} << at) - 1);
          const std::uint64_t ahead = (run_start < 0 ? bits : ~bits) & from_at;
          if (ahead == 0) break;
          at = static_cast<unsigned>(std::countr_zero(ahead));
          if (run_start < 0) {
            run_start = base + static_cast<std::int32_t>(at);
          } else {
            run(row, run_start, base + static_cast<std::int32_t>(at) - 1);
            run_start = -1;
          }
        }
      }
      if (run_start >= 0) run(row, run_start, columns_ - 1);
    }
  }
}

}  // namespace marulex
