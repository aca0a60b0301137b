/*
 * Checks the turn-balls scene against replayed RandomSource draws. Setup walls a grid of 8-pixel
 * cells, blocks an interior cell when a draw mod 7 is 0, and drops balls on free interior cells.
 * Each tick steps a ball ahead, or turns a ball facing a block using one draw. Maze wraps a Stage
 * (state, random, canvas) with helpers to read cells and plant balls. Tests copy the generator's
 * state into a fresh RandomSource to predict the exact draws and headings.
 */
#include <gtest/gtest.h>

#include "stage.h"

namespace marulex {
namespace {

using testing::Shows;
using testing::Stage;

struct Maze : Stage {
  Maze(std::int32_t w, std::int32_t h, std::uint32_t seed = 5, std::int32_t balls = 0)
      : Stage(w, h, seed) {
    SetUpTurnBalls(state, random, canvas, balls);
  }
  std::uint8_t& Cell(std::int32_t x, std::int32_t y) {
    // CellGrid is row-major with GridCols cells a row and no bounds check, so callers keep x and y
    // inside the grid.
    return state.CellGrid[static_cast<std::size_t>(y * state.GridCols + x)];
  }
  // BallsInPlay is raised to at least i + 1 so that the tick moves the planted ball; BallAux holds
  // its heading 0..3.
  void Put(std::size_t i, std::int32_t x, std::int32_t y, std::int32_t heading) {
    state.Balls.BallX[i] = x;
    state.Balls.BallY[i] = y;
    state.Balls.BallAux[i] = heading;
    state.BallsInPlay = std::max(state.BallsInPlay, static_cast<std::int32_t>(i + 1));
  }
  void Tick() { TickTurnBalls(state, random, canvas), canvas.EndFrame(); }
};

TEST(TurnBallsTest, MazeIsWalledWithRandomBlocksAndBallsStartOnFreeCells) {
  Maze maze(152, 112, 21, 300);
  // 152 / 8 = 19 columns and 112 / 8 = 14 rows.
  ASSERT_EQ(maze.state.GridCols, 19);
  ASSERT_EQ(maze.state.GridRows, 14);
  ASSERT_EQ(maze.state.CellGrid.size(), 19u * 14u);
  // Headings step through the cell index: 0 up a row, 1 right, 2 down a row, 3 left.
  EXPECT_EQ(maze.state.HeadingStep, (std::array<std::int32_t, 4>{-19, 1, 19, -1}));
  EXPECT_EQ(maze.state.ColourSet, 0);  // the first draw of seed 21
  RandomSource replay(21);
  // The first draw chose ColourSet; after it, each interior cell takes one draw row by row and
  // border cells take none.
  replay.Draw();
  for (std::int32_t y = 0; y < 14; ++y) {
    for (std::int32_t x = 0; x < 19; ++x) {
      const bool border = x == 0 || y == 0 || x == 18 || y == 13;
      const std::int32_t expected = border ? 1 : (replay.Draw() % 7 == 0 ? 1 : 0);
      ASSERT_EQ(maze.Cell(x, y), expected) << x << "," << y;
      EXPECT_TRUE(
          Shows(maze.canvas.Image3(), 8 * x, 8 * y, CellSprite(expected, maze.state.ColourSet)));
    }
  }
  // Placement redraws column and row together until the cell is free, then draws a heading.
  for (std::size_t i = 0; i < 300; ++i) {
    std::int32_t x = 0, y = 0;
    do {
      // Draws land in 1..17 and 1..12, the interior of the 19x14 grid.
      x = replay.Draw() % 17 + 1;
      y = replay.Draw() % 12 + 1;
    } while (maze.Cell(x, y) == 1);
    ASSERT_EQ(maze.state.Balls.BallX[i], x);
    ASSERT_EQ(maze.state.Balls.BallY[i], y);
    ASSERT_EQ(maze.state.Balls.BallAux[i], replay.Draw() % 4);
  }
  // Equal states show that setup took no draws beyond those replayed.
  EXPECT_EQ(maze.random.State(), replay.State());
}

TEST(TurnBallsTest, BallsStepAheadAndTurnMostlyRightAtWalls) {
  // Clearing cells 1..8 of the 10x10 grid leaves only the border as walls.
  Maze maze(80, 80);
  for (std::int32_t y = 1; y < 9; ++y) {
    for (std::int32_t x = 1; x < 9; ++x)
      maze.Cell(x, y) = 0;
  }
  maze.Put(0, 4, 4, 1);  // open ahead: steps right, takes no draw
  const std::uint32_t before = maze.random.State();
  maze.Tick();
  EXPECT_EQ(maze.state.Balls.BallX[0], 5);
  EXPECT_EQ(maze.random.State(), before);
  // The ball now in cell (5, 4) is drawn at pixels (40, 32).
  EXPECT_TRUE(Shows(maze.canvas.Image1(), 40, 32, BigBallSprite(maze.state.ColourSet)));

  // Facing the wall: stays and turns, one draw per turn, right unless the draw mod 5 is 0.
  for (std::int32_t heading = 0; heading < 4; ++heading) {
    // Each ball starts beside the border wall its heading faces, e.g. heading 1 at x = 8 with the
    // wall at x = 9.
    const std::int32_t x = heading == 1 ? 8 : heading == 3 ? 1 : 4;
    const std::int32_t y = heading == 0 ? 1 : heading == 2 ? 8 : 4;
    for (std::int32_t trial = 0; trial < 12; ++trial) {
      maze.Put(0, x, y, heading);
      RandomSource replay(maze.random.State());
      // A right turn is heading + 1 and a left turn heading + 3, mod 4. For example, heading 0
      // with a draw of 10 gives 10 % 5 == 0, so the new heading is 3.
      const std::int32_t expected = replay.Draw() % 5 != 0 ? (heading + 1) % 4 : (heading + 3) % 4;
      maze.Tick();
      ASSERT_EQ(maze.state.Balls.BallX[0], x);
      ASSERT_EQ(maze.state.Balls.BallY[0], y);
      ASSERT_EQ(maze.state.Balls.BallAux[0], expected);
      ASSERT_EQ(maze.random.State(), replay.State());
    }
  }
}

TEST(TurnBallsTest, ABallInADeadEndTurnsUntilItFacesTheWayOut) {
  Maze maze(80, 80, 8);
  for (std::int32_t y = 1; y < 9; ++y) {
    for (std::int32_t x = 1; x < 9; ++x)
      maze.Cell(x, y) = 1;
  }
  // Starting at heading 3, either turn direction needs two turns to reach heading 1 (3 -> 0 -> 1
  // or 3 -> 2 -> 1).
  maze.Cell(4, 4) = maze.Cell(5, 4) = 0;  // open only to the right
  maze.Put(0, 4, 4, 3);
  std::int32_t turns = 0;
  while (maze.state.Balls.BallX[0] == 4) {
    maze.Tick();
    // The bound stops the loop if the ball never finds the way out.
    ASSERT_LT(++turns, 200);
  }
  EXPECT_EQ(maze.state.Balls.BallX[0], 5);
  EXPECT_EQ(maze.state.Balls.BallAux[0], 1);
  EXPECT_GE(turns, 3);  // at least two turns to face right, then the step
}

TEST(TurnBallsTest, BallsStayOnFreeInteriorCellsAndShareThem) {
  // 64 / 8 = 8 columns and 48 / 8 = 6 rows leave a 6x4 interior.
  Maze maze(64, 48, 33, 2000);  // 6 x 4 interior cells: far more balls than free cells
  for (std::int32_t tick = 0; tick < 300; ++tick) {
    maze.Tick();
    for (std::size_t i = 0; i < 2000; ++i) {
      const std::int32_t x = maze.state.Balls.BallX[i], y = maze.state.Balls.BallY[i];
      ASSERT_GE(x, 1);
      ASSERT_LE(x, 6);
      ASSERT_GE(y, 1);
      ASSERT_LE(y, 4);
      // Balls never enter a blocked cell, though many share one.
      ASSERT_EQ(maze.Cell(x, y), 0);
    }
  }
}

TEST(TurnBallsTest, AMazeWithoutAFreeInteriorCellPlacesNoBall) {
  // In a 3 x 3 maze the one interior cell is a block once in about seven seeds.
  bool saw_blocked = false, saw_free = false;
  // Seeds run until both outcomes have been seen, giving up after 99.
  for (std::uint32_t seed = 1; seed < 100 && !(saw_blocked && saw_free); ++seed) {
    Maze maze(24, 24, seed, 50);
    const bool blocked = maze.Cell(1, 1) == 1;
    // A 24x24 maze is 3x3 cells, so (1, 1) is the only interior cell.
    EXPECT_EQ(maze.state.BallsInPlay, blocked ? 0 : 50);
    for (int tick = 0; tick < 5; ++tick)
      maze.Tick();
    // The ball's cell (1, 1) is drawn at pixels (8, 8).
    EXPECT_EQ(Shows(maze.canvas.Image1(), 8, 8, BigBallSprite(maze.state.ColourSet)), !blocked);
    saw_blocked |= blocked;
    saw_free |= !blocked;
  }
  EXPECT_TRUE(saw_blocked);
  EXPECT_TRUE(saw_free);
}

}  // namespace
}  // namespace marulex
