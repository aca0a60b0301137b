// Marks on a surface's grid of kTile x kTile tiles, a bit each: what a frame drew over, what it
// changed. Any number of overlapping rectangles cost a mark each, and going through the marks
// costs by the tile rows that hold any, not by the size of the surface.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scene/surface.h"

namespace marulex {

// Bits first to last of a 64-bit word (inclusive, both below 64).
inline std::uint64_t BitsFromTo(unsigned first, unsigned last) {
  return (~std::uint64_t{0} >> (63 - last)) & (~std::uint64_t{0} << first);
}

class TileMarks {
 public:
  TileMarks(std::int32_t width, std::int32_t height);

  // Marks every tile that holds a pixel of `area` (the part on the surface counts).
  void Add(const Rect& area) {
    // Nearly every rectangle lies wholly on the surface, within a word of tiles.
    if (area.x >= 0 && area.y >= 0 && area.width > 0 && area.height > 0 &&
        area.width <= width_ - area.x && area.height <= height_ - area.y) {
      const std::int32_t first = area.x / kTile;
      const std::int32_t last = (area.x + area.width - 1) / kTile;
      const std::int32_t first_row = area.y / kTile;
      const std::int32_t last_row = (area.y + area.height - 1) / kTile;
      if (first / 64 == last / 64 && first_row / 64 == last_row / 64) {
        const std::uint64_t tiles = BitsFromTo(first % 64, last % 64);
        rows_[static_cast<std::size_t>(first_row) / 64] |=
            BitsFromTo(first_row % 64, last_row % 64);
        std::uint64_t* word = &tiles_[WordAt(first_row) + static_cast<std::size_t>(first) / 64];
        for (std::int32_t row = first_row; row <= last_row; ++row, word += words_per_row_)
          *word |= tiles;
        return;
      }
    }
    AddAcrossWords(area);
  }
  // Marks tiles first + b of tile row `row` for the bits b of `tiles` (the part on the surface).
  void AddTiles(std::int32_t row, std::int32_t first, std::uint64_t tiles);
  // Marks what `other`, of the same size, marks.
  void Add(const TileMarks& other);
  // Takes every mark away.
  void Clear();
  // How many tiles are marked.
  std::int64_t Count() const;

  // Calls visit(Rect) for rectangles of whole tiles (clipped to the surface), tile row by tile
  // row, that together cover the marked tiles.
  template <typename Visit>
  void ForEachRun(Visit&& visit) const;
  // The same in bands: ordered by top, then left; those with the same top share their height and
  // neither overlap nor touch; each band lies below the one before it, tile rows cut alike joined
  // into one. Where two runs of a row lie at most `bridge` tiles apart, the tiles between them go
  // too, so that one longer row is copied instead of two.
  template <typename Visit>
  void ForEachBand(std::int32_t bridge, Visit&& visit) const;
  // Calls visit(Rect) for the parts of `area` in marked tiles: rectangles within a tile row.
  template <typename Visit>
  void ForEachIn(const Rect& area, Visit&& visit) const;

 private:
  std::size_t WordAt(std::int32_t row) const {
    return static_cast<std::size_t>(row) * words_per_row_;
  }
  bool Marked(std::int32_t row) const {
    return (rows_[static_cast<std::size_t>(row) / 64] >> (row % 64) & 1) != 0;
  }
  // Add() of a rectangle that is not within a word of tiles, or not wholly on the surface.
  void AddAcrossWords(const Rect& area);
  // Bits first to first + count - 1 (count at most 64) of tile row `row`, from bit 0.
  std::uint64_t Bits(std::int32_t row, std::int32_t first, std::int32_t count) const;
  // Calls visit(first, end) for the runs of marked tiles in tile row `row`, gaps of up to
  // `bridge` tiles closed.
  template <typename Visit>
  void ForEachRunOf(std::int32_t row, std::int32_t bridge, Visit&& visit) const;
  // A tile row's rectangle of tiles first to end - 1, on the surface.
  Rect Tiles(std::int32_t row, std::int32_t rows, std::int32_t first, std::int32_t end) const {
    return Intersect({first * kTile, row * kTile, (end - first) * kTile, rows * kTile},
                     {0, 0, width_, height_});
  }

  std::int32_t width_;
  std::int32_t height_;
  std::int32_t columns_;  // tiles across, counting a part tile at the right
  std::int32_t tile_rows_;
  std::size_t words_per_row_;
  std::vector<std::uint64_t> tiles_;  // one bit per tile, tile row by tile row
  std::vector<std::uint64_t> rows_;   // one bit per tile row holding a marked tile
};

template <typename Visit>
void TileMarks::ForEachRunOf(std::int32_t row, std::int32_t bridge, Visit&& visit) const {
  const std::uint64_t* words = &tiles_[WordAt(row)];
  std::int32_t start = -1;  // of the run being found
  std::int32_t first = -1;  // the last run found and not yet visited: [first, end)
  std::int32_t end = -1;
  for (std::size_t w = 0; w < words_per_row_; ++w) {
    const std::uint64_t bits = words[w];
    const auto base = static_cast<std::int32_t>(w * 64);
    // Alternate between finding the next marked tile (a run starts) and the next unmarked one
    // (the run ends).
    for (unsigned at = 0; at < 64;) {
      const std::uint64_t from_at = ~((std::uint64_t{1} << at) - 1);
      const std::uint64_t ahead = (start < 0 ? bits : ~bits) & from_at;
      if (ahead == 0) break;
      at = static_cast<unsigned>(std::countr_zero(ahead));
      const std::int32_t tile = base + static_cast<std::int32_t>(at);
      if (start >= 0) {
        first = start;
        end = tile;
        start = -1;
      } else if (end >= 0 && tile - end <= bridge) {
        start = first;  // close to the run before it: that run goes on
        end = -1;
      } else {
        if (end >= 0) visit(first, end);
        start = tile;
        end = -1;
      }
    }
  }
  if (start >= 0) {
    first = start;
    end = columns_;
  }
  if (end >= 0) visit(first, end);
}

template <typename Visit>
void TileMarks::ForEachRun(Visit&& visit) const {
  for (std::size_t word = 0; word < rows_.size(); ++word) {
    for (std::uint64_t bits = rows_[word]; bits != 0; bits &= bits - 1) {
      const auto row = static_cast<std::int32_t>(word * 64) + std::countr_zero(bits);
      ForEachRunOf(row, 0,
                   [&](std::int32_t first, std::int32_t end) { visit(Tiles(row, 1, first, end)); });
    }
  }
}

template <typename Visit>
void TileMarks::ForEachBand(std::int32_t bridge, Visit&& visit) const {
  std::int32_t top = -1;  // the band's first tile row
  std::int32_t rows = 0;
  const auto visit_band = [&] {
    ForEachRunOf(top, bridge, [&](std::int32_t first, std::int32_t end) {
      visit(Tiles(top, rows, first, end));
    });
  };
  for (std::size_t word = 0; word < rows_.size(); ++word) {
    for (std::uint64_t bits = rows_[word]; bits != 0; bits &= bits - 1) {
      const auto row = static_cast<std::int32_t>(word * 64) + std::countr_zero(bits);
      // A tile row right below the band and cut alike makes it one tile row taller.
      if (rows > 0 && row == top + rows &&
          std::memcmp(&tiles_[WordAt(row)], &tiles_[WordAt(top)],
                      words_per_row_ * sizeof(std::uint64_t)) == 0) {
        ++rows;
        continue;
      }
      if (rows > 0) visit_band();
      top = row;
      rows = 1;
    }
  }
  if (rows > 0) visit_band();
}

template <typename Visit>
void TileMarks::ForEachIn(const Rect& area, Visit&& visit) const {
  const Rect on = Intersect(area, {0, 0, width_, height_});
  if (on.Empty()) return;
  const std::int32_t right = on.x + on.width;
  const std::int32_t bottom = on.y + on.height;
  for (std::int32_t row = on.y / kTile; row * kTile < bottom; ++row) {
    if (!Marked(row)) continue;
    const std::int32_t top = std::max(on.y, row * kTile);
    const std::int32_t height = std::min(bottom, (row + 1) * kTile) - top;
    // Up to 64 tiles across at a time: bit b stands for tile first + b.
    for (std::int32_t first = on.x / kTile; first * kTile < right; first += 64) {
      std::uint64_t tiles = Bits(row, first, std::min(64, (right - 1) / kTile - first + 1));
      while (tiles != 0) {
        const int start = std::countr_zero(tiles);
        const int end = start + std::countr_one(tiles >> start);
        const std::int32_t left = std::max(on.x, (first + start) * kTile);
        visit(Rect{left, top, std::min(right, (first + end) * kTile) - left, height});
        tiles = end >= 64 ? 0 : tiles & (~std::uint64_t{0} << end);
      }
    }
  }
}

}  // namespace marulex
