#include "scene/background_tiles.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace marulex {

namespace {

std::int32_t TilesFor(std::int32_t pixels) {
  return pixels <= 0 ? 0 : (pixels - 1) / kTile + 1;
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
               kFromBackground),
      spans_(sources_.size(), 1) {}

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
    UpdateSpans(row, (written.x + written.width - 1) / kTile);
  }
}

void BackgroundTiles::UpdateSpans(std::int32_t row, std::int32_t last_column) {
  const std::size_t start = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_);
  const std::uint16_t* sources = &sources_[start];
  std::uint8_t* spans = &spans_[start];
  // From the last changed tile leftwards, until a span comes out as it was.
  for (std::int32_t column = last_column; column >= 0; --column) {
    const std::int32_t next = column + 1;
    const bool side_by_side = next < columns_ && sources[column] != kFromBackground &&
                              sources[next] == sources[column] + kTile &&
                              (sources[column] & 0xFF) + kTile < 0xFF;
    const auto span =
        static_cast<std::uint8_t>(side_by_side && spans[next] < 255 ? spans[next] + 1 : 1);
    if (spans[column] == span && column < last_column) return;
    spans[column] = span;
  }
}

namespace {

// Copies n pixels, n > 0, with copies of fixed size that the compiler inlines.
void CopyPixels(Pixel* to, const Pixel* from, std::int32_t n) {
  for (; n >= 8; n -= 8, to += 8, from += 8)
    std::memcpy(to, from, 8 * sizeof(Pixel));
  // Two overlapping copies cover any remainder from 2 to 7, one pixel a remainder of 1.
  if (n >= 4) {
    std::memcpy(to, from, 4 * sizeof(Pixel));
    std::memcpy(to + n - 4, from + n - 4, 4 * sizeof(Pixel));
  } else if (n >= 2) {
    std::memcpy(to, from, 2 * sizeof(Pixel));
    std::memcpy(to + n - 2, from + n - 2, 2 * sizeof(Pixel));
  } else if (n == 1) {
    *to = *from;
  }
}

}  // namespace

void BackgroundTiles::Restore(const Rect& area, const Surface& atlas, const Surface& background,
                              Surface& target) const {
  const Rect on = Intersect(Intersect(area, {0, 0, width_, height_}),
                            Intersect(background.Bounds(), target.Bounds()));
  if (on.Empty()) return;
  const auto target_stride = static_cast<std::size_t>(target.width);
  const auto atlas_stride = static_cast<std::size_t>(atlas.width);
  const auto background_stride = static_cast<std::size_t>(background.width);
  const std::int32_t right = on.x + on.width;
  const std::int32_t bottom = on.y + on.height;
  // Tile by tile, or key by key: each piece's rows come from one place, found once.
  for (std::int32_t tile_y = on.y / kTile * kTile; tile_y < bottom; tile_y += kTile) {
    const std::int32_t top = std::max(on.y, tile_y);
    const std::int32_t rows = std::min(bottom, tile_y + kTile) - top;
    const std::size_t row_start =
        static_cast<std::size_t>(tile_y / kTile) * static_cast<std::size_t>(columns_);
    Pixel* to_row = target.pixels.data() + static_cast<std::size_t>(top) * target_stride;
    for (std::int32_t tile_x = on.x / kTile * kTile; tile_x < right;) {
      const std::size_t tile = row_start + static_cast<std::size_t>(tile_x / kTile);
      const std::int32_t left = std::max(on.x, tile_x);
      // Whole tiles whose sources lie side by side go together.
      const std::int32_t end = std::min(right, tile_x + spans_[tile] * kTile);
      const std::int32_t count = end - left;
      const std::uint16_t source = sources_[tile];
      const Pixel* from;
      std::size_t from_stride;
      if (source == kFromBackground) {
        from = background.pixels.data() + static_cast<std::size_t>(top) * background_stride +
               static_cast<std::size_t>(left);
        from_stride = background_stride;
      } else {
        from = atlas.pixels.data() +
               static_cast<std::size_t>((source >> 8) + (top - tile_y)) * atlas_stride +
               static_cast<std::size_t>((source & 0xFF) + (left - tile_x));
        from_stride = atlas_stride;
      }
      Pixel* to = to_row + left;
      switch (count) {
        case kTile:
          for (std::int32_t row = 0; row < rows; ++row, to += target_stride, from += from_stride)
            std::memcpy(to, from, kTile * sizeof(Pixel));
          break;
        case 4 * kTile:
          for (std::int32_t row = 0; row < rows; ++row, to += target_stride, from += from_stride)
            std::memcpy(to, from, 4 * kTile * sizeof(Pixel));
          break;
        default:
          for (std::int32_t row = 0; row < rows; ++row, to += target_stride, from += from_stride)
            CopyPixels(to, from, count);
          break;
      }
      tile_x = (end + kTile - 1) / kTile * kTile;
    }
  }
}

}  // namespace marulex
