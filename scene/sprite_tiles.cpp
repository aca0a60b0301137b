/*
 * Finds which surface tiles change when one atlas block is drawn in place of another. Differing
 * rejects spans wider than 8 tiles and answers a block compared with itself at once. Otherwise it
 * caches Compare's pixel-by-pixel result under a key built from both places, the size, and the
 * offset within a tile.
 */
#include "scene/sprite_tiles.h"

namespace marulex {

std::uint64_t SpriteTiles::Compare(const Rect& to, std::int32_t ax, std::int32_t ay,
                                   std::int32_t bx, std::int32_t by) const {
  std::uint64_t tiles = 0;
  for (std::int32_t y = 0; y < to.height; ++y) {
    const Pixel* a = atlas_.Address(ax, ay + y);
    const Pixel* b = atlas_.Address(bx, by + y);
    // Tile row relative to `to`'s first tile: with to.y 13, pixel row 3 gives (5 + 3) / 8 = 1.
    const std::int32_t row = (to.y % kTile + y) / kTile;
    for (std::int32_t x = 0; x < to.width; ++x) {
      if (a[x] != b[x]) tiles |= std::uint64_t{1} << (row * 8 + (to.x % kTile + x) / kTile);
    }
  }
  return tiles;
}

std::optional<std::uint64_t> SpriteTiles::Differing(const Rect& to, std::int32_t ax,
                                                    std::int32_t ay, std::int32_t bx,
                                                    std::int32_t by) {
  // The span measured from the start of its first tile must fit 64 pixels: offset 5 and width 60
  // reach 65, so the answer is nothing.
  if (to.x % kTile + to.width > 8 * kTile || to.y % kTile + to.height > 8 * kTile) {
    return std::nullopt;
  }
  if (ax == bx && ay == by) return 0;
  // Places of 10 bits (an atlas of up to 1024 pixels a side), a size of 7 bits each way and the
  // place within a tile make one key.
  constexpr std::int32_t kLimit = 1 << 10;
  // Places that need more than 10 bits do not fit the key; they are compared anew on every call
  // and never cached.
  if (ax >= kLimit || ay >= kLimit || bx >= kLimit || by >= kLimit) {
    return Compare(to, ax, ay, bx, by);
  }
  const auto key = static_cast<std::uint64_t>(ax) | static_cast<std::uint64_t>(ay) << 10 |
                   static_cast<std::uint64_t>(bx) << 20 | static_cast<std::uint64_t>(by) << 30 |
                   static_cast<std::uint64_t>(to.width) << 40 |
                   static_cast<std::uint64_t>(to.height) << 47 |
                   static_cast<std::uint64_t>(to.x % kTile) << 54 |
                   static_cast<std::uint64_t>(to.y % kTile) << 57;
  // Adds a placeholder only when the key is new, so Compare runs once per key.
  const auto [at, added] = known_.try_emplace(key, 0);
  if (added) at->second = Compare(to, ax, ay, bx, by);
  return at->second;
}

}  // namespace marulex
