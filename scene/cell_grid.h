// What the two scenes on a grid of 8 x 8 cells share: the grid's size and indexing, the common
// head of their set-ups, and the background drawn cell by cell from CellGrid.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scene/canvas.h"
#include "scene/random_source.h"
#include "scene/scene_state.h"

namespace marulex {

inline constexpr std::int32_t kCellSize = 8;

inline std::size_t CellIndex(const SceneState& s, std::int32_t x, std::int32_t y) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(s.GridCols) +
         static_cast<std::size_t>(x);
}

// The set-ups' common head: the grid as many whole cells as the window holds, and the colour set
// drawn. False, with SceneKind left at kNoScene and nothing drawn, when the window holds fewer
// than `min_cols` x `min_rows` cells.
bool StartCellScene(SceneState& s, RandomSource& random, const Canvas& canvas,
                    std::int32_t min_cols, std::int32_t min_rows);

// Draws every cell of the grid into the background, as CellGrid says.
void PaintCells(const SceneState& s, Canvas& canvas);

}  // namespace marulex
