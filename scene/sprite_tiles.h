// Where two blocks of the atlas of one size differ, as tiles of the surface they are copied to: a
// sprite drawn in place of another of its size changes only those tiles of the frame. The atlas
// never changes, so each pair is compared once for each place within a tile.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "scene/surface.h"

namespace marulex {

class SpriteTiles {
 public:
  explicit SpriteTiles(const Surface& atlas) : atlas_(atlas) {}

  // Copied to `to`, the block of the atlas at (ax, ay) and the one at (bx, by) differ in the
  // tiles of the surface's grid with bits set: bit r * 8 + c for the tile c across and r down
  // from the one that holds `to`'s top left. Nothing when `to` touches more than 8 tiles either
  // way. Both blocks lie on the atlas.
  std::optional<std::uint64_t> Differing(const Rect& to, std::int32_t ax, std::int32_t ay,
                                         std::int32_t bx, std::int32_t by);

 private:
  std::uint64_t Compare(const Rect& to, std::int32_t ax, std::int32_t ay, std::int32_t bx,
                        std::int32_t by) const;

  const Surface& atlas_;
  std::unordered_map<std::uint64_t, std::uint64_t> known_;
};

}  // namespace marulex
