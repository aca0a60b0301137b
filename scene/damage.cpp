/*
 * Collects, frame by frame, which 8 x 8 tiles of the surface were drawn over. Each frame's tiles
 * are bits in one word array, with a summary bit per tile row so that scans skip empty rows; the
 * rectangles themselves are kept while their cost stays within the whole surface's. Add() and
 * AddAll() mark the current frame. Finish() then joins this frame's and the previous frame's marks
 * into banded rectangles through ScanRuns and CoverWithRuns, or falls back to the whole surface.
 * Finally it clears the previous marks and swaps them with the current ones, so they become the
 * next frame's marks.
 */
#include "scene/damage.h"

#include <algorithm>

namespace marulex {

namespace {

constexpr std::int32_t kShift = 3;  // log2 of the tile size
static_assert(kTile == 1 << kShift);

std::int32_t TilesFor(std::int32_t pixels) {
  // Rounds up to whole tiles: 17 pixels give (16 >> 3) + 1 = 3 tiles; zero or negative sizes give
  // none.
  return pixels <= 0 ? 0 : ((pixels - 1) >> kShift) + 1;
}

std::size_t WordsFor(std::int32_t bits) {
  // Rounds up to 64-bit words: 65 bits take 2 words.
  return (static_cast<std::size_t>(bits) + 63) / 64;
}

}  // namespace

Damage::Damage(std::int32_t width, std::int32_t height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      columns_(TilesFor(width)),
      rows_(TilesFor(height)),
      words_per_row_(WordsFor(columns_)),
      whole_cost_(std::int64_t{width_} * height_) {
  // Both sets of marks get the same shape, because Finish() swaps them every frame.
  for (Marks* marks : {&now_, &last_}) {
    marks->tiles.assign(words_per_row_ * static_cast<std::size_t>(rows_), 0);
    marks->rows.assign(WordsFor(rows_), 0);
    // Every rectangle costs at least kRectCost: no more are kept than fit in the whole's cost.
    marks->drawn.reserve(static_cast<std::size_t>(whole_cost_ / kRectCost) + 1);
  }
}

void Damage::AddClipped(const Rect& area) {
  const Rect on = Intersect(area, {0, 0, width_, height_});
  if (!on.Empty()) AddOnSurface(on);
}

void Damage::KeepRect(const Rect& on) {
  // The cost counts every rectangle, including one that is not kept: 512 for the rectangle plus
  // 256 for 16 x 16 pixels gives 768.
  now_.cost += kRectCost + std::int64_t{on.width} * on.height;
  if (now_.cost <= whole_cost_) now_.drawn.push_back(on);
}

void Damage::MarkAcrossWords(unsigned first_column, unsigned last_column, unsigned first_row,
                             unsigned last_row) {
  const unsigned first_word = first_column / 64;
  const unsigned last_word = last_column / 64;
  for (unsigned row = first_row; row <= last_row; ++row) {
    now_.rows[row / 64] |= std::uint64_t{1} << (row % 64);
    std::uint64_t* words = &now_.tiles[row * words_per_row_];
    for (unsigned word = first_word; word <= last_word; ++word) {
      // Only the first and last words are partial. Columns 60 to 130 set bits 60 to 63 of word 0,
      // all of word 1, and bits 0 to 2 of word 2.
      const unsigned first_bit = word == first_word ? first_column % 64 : 0;
      const unsigned last_bit = word == last_word ? last_column % 64 : 63;
      words[word] |= BitsFromTo(first_bit, last_bit);
    }
  }
}

void Damage::CoverWithRuns() {
  rects_.clear();
  // Where the band of the last tile row starts in rects_, and that row's number.
  std::size_t band = 0;
  // Starting at -2 means band_row + 1 is -1, so the first row scanned, even row 0, always starts a
  // band.
  std::int32_t band_row = -2;
  std::size_t row_start = 0;
  std::int32_t row = -1;
  const auto end_row = [&] {
    if (row < 0) return;
    const std::size_t count = rects_.size() - row_start;
    // A row joins the band only when it lies directly under it and holds exactly as many runs; the
    // loop below then compares each run's x and width.
    bool joins = row == band_row + 1 && row_start - band == count;
    for (std::size_t k = 0; joins && k < count; ++k) {
      joins = rects_[band + k].x == rects_[row_start + k].x &&
              rects_[band + k].width == rects_[row_start + k].width;
    }
    if (joins) {
      // Cut alike and touching: the band above grows down over this row.
      for (std::size_t k = 0; k < count; ++k) {
        rects_[band + k].height += rects_[row_start + k].height;
      }
      // The band now covers this row, so the row's own runs are dropped.
      rects_.resize(row_start);
    } else {
      band = row_start;
    }
    band_row = row;
  };
  ScanRuns(now_, last_, [&](const Rect& run) {
    // ScanRuns puts every run at a multiple of kTile, so this division gives its tile row exactly.
    const std::int32_t run_row = run.y / kTile;
    if (run_row != row) {
      end_row();
      row = run_row;
      row_start = rects_.size();
    }
    rects_.push_back(run);
  });
  // Closes the last row, which no later run would close.
  end_row();
}

// Counts set bits only in rows whose summary bit is set, so empty rows cost nothing.
std::int64_t Damage::PreviousTiles() const {
  std::int64_t count = 0;
  for (std::size_t row_word = 0; row_word < last_.rows.size(); ++row_word) {
    for (std::uint64_t rows = last_.rows[row_word]; rows != 0; rows &= rows - 1) {
      const std::size_t row = row_word * 64 + static_cast<std::size_t>(std::countr_zero(rows));
      for (std::size_t w = 0; w < words_per_row_; ++w)
        count += std::popcount(last_.tiles[row * words_per_row_ + w]);
    }
  }
  return count;
}

void Damage::Finish() {
  rects_.clear();
  if (!all_) CoverWithRuns();
  std::int64_t cost = 0;
  for (const Rect& r : rects_)
    cost += kPieceCost + kPiecePixelCost * r.width * r.height;
  if (all_ || cost > whole_cost_) {
    rects_.clear();
    if (width_ > 0 && height_ > 0) rects_.push_back({0, 0, width_, height_});
  }
  // The older frame's marks are spent; this frame's become the previous frame's.
  for (std::size_t row_word = 0; row_word < last_.rows.size(); ++row_word) {
    // Clears only the flagged rows, so the work follows what was drawn, not the surface size.
    for (std::uint64_t rows = last_.rows[row_word]; rows != 0; rows &= rows - 1) {
      const std::size_t row = row_word * 64 + static_cast<std::size_t>(std::countr_zero(rows));
      std::fill_n(last_.tiles.begin() + static_cast<std::ptrdiff_t>(row * words_per_row_),
                  words_per_row_, 0);
    }
    last_.rows[row_word] = 0;
  }
  last_.drawn.clear();
  last_.cost = 0;
  // The cleared marks become the current frame's; their vectors keep their capacity.
  std::swap(now_, last_);
  all_ = false;
}

}  // namespace marulex
