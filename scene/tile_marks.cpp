/*
 * Keeps a bit per tile in tiles_, tile row after tile row, and a bit per tile row in rows_ that
 * each adder sets whenever it sets a tile bit in that row. Add of another set, Clear and Count
 * then visit only the rows flagged in rows_, so their cost follows the marked rows, not the size
 * of the surface.
 */
#include "scene/tile_marks.h"

namespace marulex {

namespace {

std::size_t WordsFor(std::int32_t bits) {
  // Whole words, rounded up, with a negative count taken as none: 65 bits need (65 + 63) / 64 = 2
  // words.
  return (static_cast<std::size_t>(std::max(bits, 0)) + 63) / 64;
}

}  // namespace

TileMarks::TileMarks(std::int32_t width, std::int32_t height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      columns_((width_ + kTile - 1) / kTile),
      tile_rows_((height_ + kTile - 1) / kTile),
      words_per_row_(WordsFor(columns_)),
      tiles_(words_per_row_ * static_cast<std::size_t>(tile_rows_), 0),
      rows_(WordsFor(tile_rows_), 0) {}

void TileMarks::AddAcrossWords(const Rect& area) {
  const Rect on = Intersect(area, {0, 0, width_, height_});
  if (on.Empty()) return;
  // Clipping keeps every index inside the grid. The tiles may span words: with first 60 and last
  // 130, word 0 gets bits 60 to 63, word 1 all 64 bits and word 2 bits 0 to 2.
  const auto first = static_cast<unsigned>(on.x / kTile);
  const auto last = static_cast<unsigned>((on.x + on.width - 1) / kTile);
  for (std::int32_t row = on.y / kTile; row <= (on.y + on.height - 1) / kTile; ++row) {
    rows_[static_cast<std::size_t>(row) / 64] |= std::uint64_t{1} << (row % 64);
    std::uint64_t* words = &tiles_[WordAt(row)];
    for (unsigned word = first / 64; word <= last / 64; ++word) {
      words[word] |=
          BitsFromTo(word == first / 64 ? first % 64 : 0, word == last / 64 ? last % 64 : 63);
    }
  }
}

void TileMarks::AddTiles(std::int32_t row, std::int32_t first, std::uint64_t tiles) {
  if (row < 0 || row >= tile_rows_ || first < 0 || first >= columns_) return;
  // Only the tiles on the surface.
  if (columns_ - first < 64) tiles &= (std::uint64_t{1} << (columns_ - first)) - 1;
  // The mask comes first, so input lying wholly off the surface flags no row. Any bits that spill
  // into words[1] are then real tiles, so that word lies within the row.
  if (tiles == 0) return;
  rows_[static_cast<std::size_t>(row) / 64] |= std::uint64_t{1} << (row % 64);
  std::uint64_t* words = &tiles_[WordAt(row) + static_cast<std::size_t>(first) / 64];
  const unsigned shift = static_cast<unsigned>(first) % 64;
  words[0] |= tiles << shift;
  if (shift != 0 && (tiles >> (64 - shift)) != 0) words[1] |= tiles >> (64 - shift);
}

void TileMarks::Add(const TileMarks& other) {
  for (std::size_t word = 0; word < rows_.size(); ++word) {
    for (std::uint64_t bits = other.rows_[word]; bits != 0; bits &= bits - 1) {
      const auto row = static_cast<std::int32_t>(word * 64) + std::countr_zero(bits);
      for (std::size_t w = 0; w < words_per_row_; ++w)
        tiles_[WordAt(row) + w] |= other.tiles_[WordAt(row) + w];
    }
    rows_[word] |= other.rows_[word];
  }
}

void TileMarks::Clear() {
  for (std::size_t word = 0; word < rows_.size(); ++word) {
    for (std::uint64_t bits = rows_[word]; bits != 0; bits &= bits - 1) {
      const auto row = static_cast<std::int32_t>(word * 64) + std::countr_zero(bits);
      // Zeroing only the flagged rows is enough, because no tile bit is set in a row whose flag is
      // clear.
      std::fill_n(tiles_.begin() + static_cast<std::ptrdiff_t>(WordAt(row)), words_per_row_, 0);
    }
    rows_[word] = 0;
  }
}

std::int64_t TileMarks::Count() const {
  std::int64_t count = 0;
  for (std::size_t word = 0; word < rows_.size(); ++word) {
    for (std::uint64_t bits = rows_[word]; bits != 0; bits &= bits - 1) {
      const auto row = static_cast<std::int32_t>(word * 64) + std::countr_zero(bits);
      for (std::size_t w = 0; w < words_per_row_; ++w)
        count += std::popcount(tiles_[WordAt(row) + w]);
    }
  }
  return count;
}

std::uint64_t TileMarks::Bits(std::int32_t row, std::int32_t first, std::int32_t count) const {
  const std::uint64_t* words = &tiles_[WordAt(row)];
  const auto word = static_cast<std::size_t>(first) / 64;
  const auto shift = static_cast<unsigned>(first) % 64;
  std::uint64_t bits = words[word] >> shift;
  // An unaligned `first` joins two words: first 70 takes word 1 shifted down 6 bits, with word 2's
  // low 6 bits placed above it.
  if (shift != 0 && word + 1 < words_per_row_) bits |= words[word + 1] << (64 - shift);
  return count >= 64 ? bits : bits & ((std::uint64_t{1} << count) - 1);
}

}  // namespace marulex
