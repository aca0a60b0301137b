// The saver window's surfaces: Image1 (what the window shows) and the scene's background Image3,
// with the atlas Image2 they are drawn from, and the bookkeeping that lets a tick cost what
// changes. The frames are the same, pixel for pixel, as when each frame starts with a copy of the
// whole grid area of Image3 and draws its sprites over it (Composition::kFull, which does just
// that), and the canvas reports which parts of Image1 changed so that the window presents only
// those.
//
// While a frame draws few sprites, they are composed at its end, knowing both frames' sprites: a
// sprite drawn again in the same place costs only the tiles in which it changed (none when it did
// not), and a sprite of the last frame that showed just the background costs nothing; neither is
// wiped. Everything else the last frame drew is wiped back to the background, and the frame's
// sprites are drawn over it in order. A frame of many sprites draws each at once, after wiping
// the tiles the frame before drew on.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "scene/background_tiles.h"
#include "scene/sprite_tiles.h"
#include "scene/surface.h"
#include "scene/tile_marks.h"

namespace marulex {

enum class Composition {
  kDirty,  // compose only what changes (the running program)
  kFull,   // copy the whole grid area every frame (the plain reference the other must equal)
};

class Canvas {
 public:
  // Image1's pixels live in `image1_memory` when given (memory the display reads), on the heap
  // otherwise.
  Canvas(std::int32_t width, std::int32_t height, const Surface& atlas, Composition composition,
         std::unique_ptr<PixelMemory> image1_memory = nullptr);

  std::int32_t Width() const { return image1_.width; }
  std::int32_t Height() const { return image1_.height; }
  const Surface& Image1() const { return image1_; }
  const Surface& Image2() const { return atlas_; }
  // The background as a surface of its own, made on each call (to look at; the running program
  // holds no such surface).
  Surface Image3() const;

  // Black over the whole of Image1 (the set-up's first step).
  void FillImage1Black();

  // Copies an atlas sprite into the background. After the set-up this is how a scene changes
  // its background, and the part on the grid is then brought to the screen by the next frame.
  void PaintBackground(const Rect& sprite, std::int32_t dx, std::int32_t dy);

  // Starts a frame: the grid area (from (0, 0), grid_width x grid_height) of Image1 shows the
  // background again, as if it had been copied whole from Image3.
  void BeginFrame(std::int32_t grid_width, std::int32_t grid_height);

  // Copies an atlas sprite onto Image1, over what the frame has drawn so far.
  void DrawSprite(const Rect& sprite, std::int32_t dx, std::int32_t dy);

  // Ends a frame: Image1 shows it, and Changed() says where it differs from the frame before.
  void EndFrame();

  // Rectangles of whole tiles (clipped to Image1) that hold every pixel the last frame changed,
  // banded (AreBanded()): the pieces that cost the screen least to be shown.
  const std::vector<Rect>& Changed() const { return changed_rects_; }

  // What showing a piece of a frame costs the X server, in what one pixel of a whole frame costs
  // it (bench/shm_put_cost.sh measures them): a piece, each of its rows, which the server copies
  // one by one, and each of its pixels, which costs about twice one of the long rows of a whole
  // frame.
  static constexpr std::int64_t kPieceCost = 115;
  static constexpr std::int64_t kRowCost = 45;
  static constexpr std::int64_t kPiecePixelCost = 2;
  // A gap of this many tiles (or fewer) between two changed runs of a tile row costs less to
  // copy than rows of their own: the runs go as one.
  static constexpr std::int32_t kBridge =
      static_cast<std::int32_t>(kRowCost / (kPiecePixelCost * kTile));

 private:
  static constexpr std::int32_t kNone = -1;
  // A copy onto Image1 as it lands there: `to` on Image1, from (sx, sy) of the atlas; and what the
  // composition of the next frame finds out about it.
  struct Draw {
    Rect to;
    std::int32_t sx = 0;
    std::int32_t sy = 0;
    std::int32_t partner = kNone;  // the draw of the other frame in the same place
    bool unchanged = false;        // its pixels are known to stay where they are not marked
  };
  struct Paint {
    Rect sprite;
    std::int32_t dx;
    std::int32_t dy;
  };
  // What a frame drew, as the next frame needs it.
  struct Frame {
    std::vector<Draw> draws;    // in order, while `complete`
    bool complete = true;       // draws holds all of them
    std::int64_t cost = 0;      // of wiping them one by one (kDrawCost each and their pixels)
    std::vector<Rect> painted;  // the parts of the grid whose background changed
    Rect grid;
    bool marked = false;  // drawn sprite by sprite: drawn_last_ holds its tiles
  };
  // What wiping a rectangle costs beyond its pixels, whose rows lie far apart in memory.
  static constexpr std::int64_t kDrawCost = 512;

  // Past this cost a frame keeps its sprites no longer and draws them at once: a quarter of the
  // surface's pixels (at 1920 x 1080, frames of 180 balls stay below it, frames of 9999 balls go
  // far past it).
  std::int64_t MostCost() const { return std::int64_t{image1_.width} * image1_.height / 4; }
  // Inlined: it is most of the work of a frame of many sprites.
  [[gnu::always_inline]] void Copy(const Draw& draw, const Rect& part) {
    CopyRows(atlas_.Address(draw.sx + part.x - draw.to.x, draw.sy + part.y - draw.to.y),
             static_cast<std::size_t>(atlas_.width), image1_.Address(part.x, part.y),
             static_cast<std::size_t>(image1_.width), part.width, part.height);
  }
  void Copy(const Draw& draw) { Copy(draw, draw.to); }
  // Wipes what the last frame drew and what changed in its background.
  void RestoreLast();
  // From a frame composed at its end to one drawn sprite by sprite, halfway.
  void DrawNow();
  // Composes a frame of few sprites at its end (see the top of this file).
  void Compose();
  // Pairs the sprites of this frame with those of the last drawn in the same place, and marks
  // those whose pixels are known not to change (see Draw::unchanged).
  void FindUnchanged();
  // Fills changed_rects_ from changed_.
  void ListChanged();

  Surface image1_;
  const Surface& atlas_;
  std::optional<Surface> image3_;         // kFull: the background as a surface
  std::optional<BackgroundTiles> tiles_;  // kDirty: the background by its tiles
  Rect grid_;
  bool first_frame_ = true;
  bool whole_frame_ = false;      // this frame is new everywhere
  bool composed_at_end_ = false;  // this frame's sprites wait for EndFrame()
  Frame now_;
  Frame last_;
  std::vector<Paint> paints_;  // this frame's, for after its wipe
  TileMarks drawn_now_;        // the tiles drawn on by frames drawn sprite by sprite
  TileMarks drawn_last_;
  TileMarks changed_;
  std::vector<Rect> changed_rects_;
  SpriteTiles sprite_tiles_;
  // FindUnchanged()'s: the last frame's draws by their place (open addressing), the candidates
  // (this frame's draws by number, then the last one's after them), and the tiles (a bit each,
  // row by row) one candidate lies on and those more than one do.
  std::vector<std::int32_t> by_place_;
  std::vector<std::size_t> candidates_;
  std::vector<std::uint64_t> once_;
  std::vector<std::uint64_t> twice_;
};

}  // namespace marulex
