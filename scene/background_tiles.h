// Where each 8 x 8 tile of a background came from. Backgrounds are laid out from atlas sprites on
// the tile grid, so restoring part of a frame can copy from the small atlas, which stays in the
// cache, instead of reading the large background surface, which does not. A tile whose source is
// not one whole atlas block (never painted, or painted over in part) is read from the background.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/surface.h"

namespace marulex {

class BackgroundTiles {
 public:
  BackgroundTiles(std::int32_t width, std::int32_t height);

  // Records that `sprite` of `atlas` was copied to (dx, dy) of the background, as Copy() does.
  void Painted(const Surface& atlas, const Rect& sprite, std::int32_t dx, std::int32_t dy);

  // Copies `area` of the background to the same place on `target`: pixels equal to copying it
  // from `background`, which must be the surface the recorded sprites were painted on.
  void Restore(const Rect& area, const Surface& atlas, const Surface& background,
               Surface& target) const;

 private:
  // A tile's source: atlas x in the low byte, atlas y in the high byte, or kFromBackground.
  static constexpr std::uint16_t kFromBackground = 0xFFFF;

  // Brings spans_ of tile row `row` up to date after its sources changed up to `last_column`.
  void UpdateSpans(std::int32_t row, std::int32_t last_column);

  std::int32_t width_;
  std::int32_t height_;
  std::int32_t columns_;
  std::vector<std::uint16_t> sources_;  // one per tile, row by row
  // For each tile, how many tiles from it to the right have their sources side by side in the
  // atlas too (the tiles of a key), up to 255: they are restored with one copy a row.
  std::vector<std::uint8_t> spans_;
};

}  // namespace marulex
