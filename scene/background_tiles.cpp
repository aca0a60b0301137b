/*
 * Records a background as a grid of kTile-square tiles without holding most of its pixels. Each
 * tile has a 16-bit source: black, a block of its own in own_pixels_ found through own_, or the
 * atlas position of its top-left pixel packed as x | y << 8, each below 255. Paint clips a copy
 * from the atlas, points wholly covered tiles at the atlas and gives partly covered tiles their
 * own pixels. It then refreshes spans_, which counts, for each tile, how many tiles from it
 * rightwards read side-by-side atlas pixels. Restore uses sources and spans to copy an area into a
 * target; At reads one pixel; Shows tests whether a tile-aligned area already shows an atlas area.
 */
#include "scene/background_tiles.h"

#include <algorithm>
#include <cstring>

namespace marulex {

namespace {

std::int32_t TilesFor(std::int32_t pixels) {
  // Rounds up: kTile pixels need one tile, kTile + 1 need two, and zero or negative sizes need
  // none.
  return pixels <= 0 ? 0 : (pixels - 1) / kTile + 1;
}

// Copies n pixels, n > 0, with copies of fixed size that the compiler inlines.
void CopyPixels(Pixel* to, const Pixel* from, std::int32_t n) {
  for (; n >= 8; n -= 8, to += 8, from += 8)
    std::memcpy(to, from, 8 * sizeof(Pixel));
  // Two overlapping copies cover any remainder from 2 to 7, one pixel a remainder of 1.
  if (n >= 4) {
    // For n = 5 this copies pixels 0 to 3 and then 1 to 4; the overlap writes the same values
    // twice.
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

// Negative sizes count as 0 and give no tiles. Every tile starts black with a span of 1.
BackgroundTiles::BackgroundTiles(std::int32_t width, std::int32_t height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      columns_(TilesFor(width_)),
      sources_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(TilesFor(height_)),
               kBlackTile),
      spans_(sources_.size(), 1) {}

Pixel* BackgroundTiles::OwnPixels(const Surface& atlas, std::size_t tile, std::int32_t column,
                                  std::int32_t row) {
  // A tile's first own block is appended to own_pixels_, and its offset is stored in own_. The
  // pointer is taken after the resize, which may move the vector.
  auto [at, added] = own_.try_emplace(tile, own_pixels_.size());
  if (added) own_pixels_.resize(own_pixels_.size() + kTile * kTile, kBlack);
  Pixel* pixels = own_pixels_.data() + at->second;
  // An own tile keeps its pixels; the caller then overwrites just the painted part.
  if (sources_[tile] == kOwnTile) return pixels;
  // What the tile shows until now becomes its own pixels: the part on the background counts.
  const Rect on = Intersect({column * kTile, row * kTile, kTile, kTile}, {0, 0, width_, height_});
  for (std::int32_t y = 0; y < on.height; ++y) {
    for (std::int32_t x = 0; x < on.width; ++x)
      pixels[y * kTile + x] = At(atlas, on.x + x, on.y + y);
  }
  sources_[tile] = kOwnTile;
  return pixels;
}

void BackgroundTiles::Paint(const Surface& atlas, const Rect& sprite, std::int32_t dx,
                            std::int32_t dy) {
  // area.to is the part of the background written, and sx, sy is where that part starts in the
  // atlas.
  const CopyArea area = ClipCopy(atlas.Bounds(), sprite.x, sprite.y, sprite.width, sprite.height,
                                 {0, 0, width_, height_}, dx, dy);
  const Rect& written = area.to;
  if (written.Empty()) return;
  // Atlas coordinates are background coordinates plus this.
  const std::int32_t shift_x = area.sx - written.x;
  const std::int32_t shift_y = area.sy - written.y;
  // Every tile the copy touched: its source is the atlas where the copy covered all of the tile
  // that lies on the background; where it covered only part, the tile keeps pixels of its own.
  for (std::int32_t row = written.y / kTile; row <= (written.y + written.height - 1) / kTile;
       ++row) {
    for (std::int32_t column = written.x / kTile; column <= (written.x + written.width - 1) / kTile;
         ++column) {
      const Rect tile =
          Intersect({column * kTile, row * kTile, kTile, kTile}, {0, 0, width_, height_});
      const std::int64_t atlas_x = std::int64_t{tile.x} + shift_x;
      const std::int64_t atlas_y = std::int64_t{tile.y} + shift_y;
      const std::size_t index = TileAt(column, row);
      const Rect part = Intersect(tile, written);
      // A tile clipped at the background's edge counts as whole when the copy covers its
      // on-background part. A covered tile with its atlas corner at (32, 64) is stored as 32 | 64
      // << 8 = 16416.
      if (part == tile && atlas_x < 255 && atlas_y < 255) {
        sources_[index] = static_cast<std::uint16_t>(atlas_x | atlas_y << 8);
        continue;
      }
      // Otherwise the copied part goes row by row into the tile's own block, at the part's offset
      // within the tile.
      Pixel* pixels = OwnPixels(atlas, index, column, row);
      for (std::int32_t y = part.y; y < part.y + part.height; ++y) {
        std::memcpy(pixels + (y - tile.y) * kTile + (part.x - tile.x),
                    atlas.Address(part.x + shift_x, y + shift_y), part.width * sizeof(Pixel));
      }
    }
    // Spans are refreshed once per row, after all its tiles have their new sources.
    UpdateSpans(row, written.x / kTile, (written.x + written.width - 1) / kTile);
  }
}

void BackgroundTiles::UpdateSpans(std::int32_t row, std::int32_t first_column,
                                  std::int32_t last_column) {
  const std::size_t start = TileAt(0, row);
  const std::uint16_t* sources = &sources_[start];
  std::uint8_t* spans = &spans_[start];
  // From the last changed tile leftwards: every changed one, then on until a span comes out as it
  // was.
  for (std::int32_t column = last_column; column >= 0; --column) {
    const std::int32_t next = column + 1;
    // The neighbour must read the atlas kTile pixels further along the same atlas row. The last
    // test keeps the low byte plus kTile from carrying into the y byte.
    const bool side_by_side = next < columns_ && FromAtlas(sources[column]) &&
                              sources[next] == sources[column] + kTile &&
                              (sources[column] & 0xFF) + kTile < 0xFF;
    // Three tiles reading atlas x 0, kTile and 2·kTile in one atlas row get spans 3, 2 and 1; a
    // span stops at 255 to fit a byte.
    const auto span =
        static_cast<std::uint8_t>(side_by_side && spans[next] < 255 ? spans[next] + 1 : 1);
    // Left of the changed tiles, once a span comes out unchanged, every span further left is
    // unchanged too.
    if (spans[column] == span && column < first_column) return;
    spans[column] = span;
  }
}

Pixel BackgroundTiles::At(const Surface& atlas, std::int32_t x, std::int32_t y) const {
  const std::size_t tile = TileAt(x / kTile, y / kTile);
  const std::uint16_t source = sources_[tile];
  if (source == kBlackTile) return kBlack;
  // own_.at throws for a tile missing from the map, but OwnPixels adds the entry before it marks a
  // tile kOwnTile.
  if (source == kOwnTile) return own_pixels_[own_.at(tile) + (y % kTile) * kTile + x % kTile];
  return atlas.At((source & 0xFF) + x % kTile, (source >> 8) + y % kTile);
}

bool BackgroundTiles::Shows(const Rect& to, std::int32_t sx, std::int32_t sy) const {
  // The area must start on a tile corner and lie on the background. Its width and height must be
  // whole tiles unless it reaches the right or bottom edge.
  if (to.Empty() || to.x < 0 || to.y < 0 || to.x % kTile != 0 || to.y % kTile != 0 ||
      to.width > width_ - to.x || to.height > height_ - to.y ||
      (to.width % kTile != 0 && to.x + to.width != width_) ||
      (to.height % kTile != 0 && to.y + to.height != height_)) {
    return false;
  }
  for (std::int32_t y = 0; y < to.height; y += kTile) {
    const std::int64_t atlas_y = std::int64_t{sy} + y;
    const std::uint16_t* sources = &sources_[TileAt(to.x / kTile, (to.y + y) / kTile)];
    for (std::int32_t x = 0; x < to.width; x += kTile) {
      const std::int64_t atlas_x = std::int64_t{sx} + x;
      // Each tile must point at exactly the matching atlas position; an own tile never matches,
      // even when its pixels happen to be equal.
      if (atlas_x < 0 || atlas_y < 0 || atlas_x >= 255 || atlas_y >= 255 ||
          *sources++ != (atlas_x | atlas_y << 8)) {
        return false;
      }
    }
  }
  return true;
}

void BackgroundTiles::Restore(const Rect& area, const Surface& atlas, Surface& target) const {
  const Rect on = Intersect(Intersect(area, {0, 0, width_, height_}), target.Bounds());
  if (on.Empty()) return;
  const auto target_stride = static_cast<std::size_t>(target.width);
  const auto atlas_stride = static_cast<std::size_t>(atlas.width);
  const std::int32_t right = on.x + on.width;
  const std::int32_t bottom = on.y + on.height;
  // Tile by tile, or key by key: each piece's rows come from one place, found once.
  for (std::int32_t tile_y = on.y / kTile * kTile; tile_y < bottom; tile_y += kTile) {
    const std::int32_t top = std::max(on.y, tile_y);
    const std::int32_t rows = std::min(bottom, tile_y + kTile) - top;
    const std::size_t row_start = TileAt(0, tile_y / kTile);
    Pixel* to_row = target.pixels.data() + static_cast<std::size_t>(top) * target_stride;
    for (std::int32_t tile_x = on.x / kTile * kTile; tile_x < right;) {
      const std::size_t tile = row_start + static_cast<std::size_t>(tile_x / kTile);
      const std::int32_t left = std::max(on.x, tile_x);
      // Whole tiles whose sources lie side by side go together.
      const std::int32_t end = std::min(right, tile_x + spans_[tile] * kTile);
      const std::int32_t count = end - left;
      const std::uint16_t source = sources_[tile];
      Pixel* to = to_row + left;
      // The next piece starts at end rounded up to a tile boundary; for example, an end of 2·kTile
      // + 3 goes on at 3·kTile.
      tile_x = (end + kTile - 1) / kTile * kTile;
      if (source == kBlackTile) {
        for (std::int32_t row = 0; row < rows; ++row, to += target_stride)
          std::fill_n(to, count, kBlack);
        continue;
      }
      const Pixel* from;
      std::size_t from_stride;
      if (source == kOwnTile) {
        from = own_pixels_.data() + own_.at(tile) + (top - tile_y) * kTile + (left % kTile);
        from_stride = kTile;
      } else {
        from = atlas.pixels.data() +
               static_cast<std::size_t>((source >> 8) + (top - tile_y)) * atlas_stride +
               static_cast<std::size_t>(source & 0xFF) + static_cast<std::size_t>(left % kTile);
        from_stride = atlas_stride;
      }
      // The widths of one tile and of four tiles get fixed-size copies. Any other width goes to
      // CopyPixels, and count is always above 0 because left < end.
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
    }
  }
}

}  // namespace marulex
