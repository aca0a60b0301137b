/*
 * Sets up the shared cell grid and paints it into the background, one atlas sprite per 8 x 8 cell;
 * PaintCells relies on the GridCols and GridRows that StartCellScene sets.
 */
#include "scene/cell_grid.h"

#include "scene/atlas.h"

namespace marulex {

bool StartCellScene(SceneState& s, RandomSource& random, const Canvas& canvas,
                    std::int32_t min_cols, std::int32_t min_rows) {
  // Integer division drops a partial cell at the right and bottom edges, so a window 1003 pixels
  // wide gives 125 columns.
  const std::int32_t cols = canvas.Width() / kCellSize;
  const std::int32_t rows = canvas.Height() / kCellSize;
  if (cols < min_cols || rows < min_rows) {
    s.SceneKind = kNoScene;
    return false;
  }
  s.ColourSet = random.Draw() % 3;
  s.GridCols = cols;
  s.GridRows = rows;
  return true;
}

void PaintCells(const SceneState& s, Canvas& canvas) {
  for (std::int32_t y = 0; y < s.GridRows; ++y) {
    for (std::int32_t x = 0; x < s.GridCols; ++x) {
      canvas.PaintBackground(CellSprite(s.CellGrid[CellIndex(s, x, y)], s.ColourSet), kCellSize * x,
                             kCellSize * y);
    }
  }
}

}  // namespace marulex
