#include "scene/background_tiles.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace marulex {

namespace {

std::int32_t TilesFor(std::int32_t pixels) {
  return pixels <= 0 ? 0 : (pixels - 1) / BackgroundTiles::kTile + 1;
}

std::int32_t ClampTo32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

BackgroundTiles::BackgroundTiles(std::int32_t width, std::int32_t height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      columns_(TilesFor(width_)),
      sources_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(TilesFor(height_)),
               kFromBackground) {}

void BackgroundTiles::Painted(const Surface& atlas, const Rect& sprite, std::int32_t dx,
                              std::int32_t dy) {
  // What the copy wrote: the destination on the surface, where the atlas has pixels for it.
  const std::int64_t shift_x = std::int64_t{sprite.x} - dx;
  const std::int64_t shift_y = std::int64_t{sprite.y} - dy;
  const Rect source = Intersect(sprite, atlas.Bounds());
  const Rect source_on_surface{ClampTo32(source.x - shift_x), ClampTo32(source.y - shift_y),
                               source.width, source.height};
  const Rect written = Intersect(
      Intersect({dx, dy, sprite.width, sprite.height}, {0, 0, width_, height_}), source_on_surface);
  if (written.Empty()) return;
  // Every tile the copy touched: its source is the atlas where the copy covered all of the tile
  // that lies on the surface, and the background where it covered only part.
  for (std::int32_t row = written.y / kTile; row <= (written.y + written.height - 1) / kTile;
       ++row) {
    for (std::int32_t column = written.x / kTile; column <= (written.x + written.width - 1) / kTile;
         ++column) {
      const Rect tile =
          Intersect({column * kTile, row * kTile, kTile, kTile}, {0, 0, width_, height_});
      const std::int64_t atlas_x = column * kTile + shift_x;
      const std::int64_t atlas_y = row * kTile + shift_y;
      const bool whole = Intersect(tile, written) == tile && atlas_x < 255 && atlas_y < 255;
      sources_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
               static_cast<std::size_t>(column)] =
          whole ? static_cast<std::uint16_t>(atlas_x | atlas_y << 8) : kFromBackground;
    }
  }
}

void BackgroundTiles::Restore(const Rect& area, const Surface& atlas, const Surface& background,
                              Surface& target) const {
  const Rect on = Intersect(Intersect(area, {0, 0, width_, height_}),
                            Intersect(background.Bounds(), target.Bounds()));
  if (on.Empty()) return;
  const auto target_stride = static_cast<std::size_t>(target.width);
  const auto atlas_stride = static_cast<std::size_t>(atlas.width);
  const auto background_stride = static_cast<std::size_t>(background.width);
  const std::int32_t first_column = on.x / kTile;
  const std::int32_t last_column = (on.x + on.width - 1) / kTile;
  // Row by row, so that a wide area is written front to back.
  for (std::int32_t y = on.y; y < on.y + on.height; ++y) {
    const std::int32_t tile_row = y / kTile;
    const std::int32_t in_tile_y = y - tile_row * kTile;
    const std::uint16_t* sources =
        &sources_[static_cast<std::size_t>(tile_row) * static_cast<std::size_t>(columns_)];
    Pixel* to_row = target.pixels.data() + static_cast<std::size_t>(y) * target_stride;
    for (std::int32_t column = first_column; column <= last_column; ++column) {
      const std::int32_t left = std::max(on.x, column * kTile);
      const std::int32_t right = std::min(on.x + on.width, (column + 1) * kTile);
      const std::uint16_t source = sources[column];
      const Pixel* from;
      if (source == kFromBackground) {
        from = background.pixels.data() + static_cast<std::size_t>(y) * background_stride +
               static_cast<std::size_t>(left);
      } else {
        const std::int32_t atlas_x = (source & 0xFF) + (left - column * kTile);
        const std::int32_t atlas_y = (source >> 8) + in_tile_y;
        from = atlas.pixels.data() + static_cast<std::size_t>(atlas_y) * atlas_stride +
               static_cast<std::size_t>(atlas_x);
      }
      std::memcpy(to_row + left, from, static_cast<std::size_t>(right - left) * sizeof(Pixel));
    }
  }
}

}  // namespace marulex
