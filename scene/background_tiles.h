// A scene's background, held as where each 8 x 8 tile came from rather than as a surface of its
// own. Backgrounds are laid out from atlas sprites on the tile grid, so nearly every tile is one
// block of the small atlas, which stays in the cache: restoring part of a frame copies from there,
// and the background costs no memory the size of the screen. A tile that is not one whole atlas
// block (painted over in part, or from beyond what a tile's source can name) keeps its own pixels;
// a tile never painted is black.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "scene/surface.h"

namespace marulex {

class BackgroundTiles {
 public:
  // A black width x height background.
  BackgroundTiles(std::int32_t width, std::int32_t height);

  // Copies `sprite` of `atlas` to (dx, dy) of the background, as Copy() does onto a surface.
  void Paint(const Surface& atlas, const Rect& sprite, std::int32_t dx, std::int32_t dy);

  // Copies `area` of the background to the same place on `target`. `atlas` is the one painted
  // from.
  void Restore(const Rect& area, const Surface& atlas, Surface& target) const;

  // Whether the block of `atlas` at (sx, sy) shows, copied to `to`, just what the background
  // shows there: known for blocks that lie on whole tiles (or reach the background's right or
  // bottom edge) and match the tiles' sources; false otherwise.
  bool Shows(const Rect& to, std::int32_t sx, std::int32_t sy) const;

  // The background's pixel at (x, y), which must lie on it.
  Pixel At(const Surface& atlas, std::int32_t x, std::int32_t y) const;

 private:
  // A tile's source: atlas x in the low byte, atlas y in the high byte, or one of these.
  static constexpr std::uint16_t kBlackTile = 0xFFFF;
  static constexpr std::uint16_t kOwnTile = 0xFFFE;  // its pixels are in own_
  static bool FromAtlas(std::uint16_t source) { return source < kOwnTile; }

  std::size_t TileAt(std::int32_t column, std::int32_t row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
  }
  // The tile's own 8 x 8 pixels, made from what it shows now if it had none.
  Pixel* OwnPixels(const Surface& atlas, std::size_t tile, std::int32_t column, std::int32_t row);
  // Brings spans_ of tile row `row` up to date after the sources of tiles `first_column` to
  // `last_column` changed.
  void UpdateSpans(std::int32_t row, std::int32_t first_column, std::int32_t last_column);

  std::int32_t width_;
  std::int32_t height_;
  std::int32_t columns_;
  std::vector<std::uint16_t> sources_;  // one per tile, row by row
  // For each tile, how many tiles from it to the right have their sources side by side in the
  // atlas too (the tiles of a key), up to 255: they are restored with one copy a row.
  std::vector<std::uint8_t> spans_;
  // The tiles that keep pixels of their own: where in own_pixels_ (kTile x kTile, row by row).
  std::unordered_map<std::size_t, std::size_t> own_;
  std::vector<Pixel> own_pixels_;
};

}  // namespace marulex
