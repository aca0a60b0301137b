#include "scene/canvas.h"

namespace marulex {

Canvas::Canvas(std::int32_t width, std::int32_t height, const Surface& atlas,
               Composition composition, std::unique_ptr<PixelMemory> image1_memory)
    : image1_(width, height, std::move(image1_memory)),
      image3_(width, height),
      atlas_(atlas),
      composition_(composition),
      background_(width, height),
      damage_(width, height) {}

void Canvas::FillImage1Black() {
  FillBlack(image1_, image1_.Bounds());
}

void Canvas::PaintBackground(const Rect& sprite, std::int32_t dx, std::int32_t dy) {
  Copy(atlas_, sprite.x, sprite.y, sprite.width, sprite.height, image3_, dx, dy);
  background_.Painted(atlas_, sprite, dx, dy);
  // After the set-up, the next frame's wipe brings the new background to the screen.
  if (!first_frame_) damage_.Add(Intersect({dx, dy, sprite.width, sprite.height}, grid_));
}

void Canvas::BeginFrame(std::int32_t grid_width, std::int32_t grid_height) {
  grid_ = Intersect({0, 0, grid_width, grid_height}, image1_.Bounds());
  const bool whole = first_frame_ || composition_ == Composition::kFull;
  if (whole) {
    // Nothing has been shown yet on the first frame (not even the black fill), and the reference
    // path does not track what it draws: either way the whole window is new.
    damage_.AddAll();
    first_frame_ = false;
  }
  if (composition_ == Composition::kFull) {
    Copy(image3_, 0, 0, grid_.width, grid_.height, image1_, 0, 0);
    return;
  }
  // Outside what the previous frame drew, the grid area already shows the background, so wiping
  // what it drew gives the same frame as copying the whole grid: rectangle by rectangle while
  // they are few, else the runs of tiles they touched, unless these cover so much of the grid
  // that writing all of it front to back costs less than jumping from run to run.
  const std::int64_t grid_area = std::int64_t{grid_.width} * grid_.height;
  if (!whole && damage_.PreviousCost() <= grid_area) {
    for (const Rect& drawn : damage_.Previous())
      background_.Restore(Intersect(drawn, grid_), atlas_, image3_, image1_);
  } else if (whole || 2 * damage_.PreviousTiles() * kTile * kTile > grid_area) {
    background_.Restore(grid_, atlas_, image3_, image1_);
  } else {
    damage_.ForEachPreviousRun([&](const Rect& run) {
      background_.Restore(Intersect(run, grid_), atlas_, image3_, image1_);
    });
  }
}

void Canvas::DrawSprite(const Rect& sprite, std::int32_t dx, std::int32_t dy) {
  const Rect to{dx, dy, sprite.width, sprite.height};
  // A sprite of the atlas that lands wholly on Image1, as nearly all do, is copied and marked
  // without any clipping.
  if (sprite.x >= 0 && sprite.y >= 0 && dx >= 0 && dy >= 0 && sprite.width > 0 &&
      sprite.height > 0 && sprite.width <= atlas_.width - sprite.x &&
      sprite.height <= atlas_.height - sprite.y && sprite.width <= image1_.width - dx &&
      sprite.height <= image1_.height - dy) {
    const auto from_stride = static_cast<std::size_t>(atlas_.width);
    const auto to_stride = static_cast<std::size_t>(image1_.width);
    CopyRows(atlas_.pixels.data() + static_cast<std::size_t>(sprite.y) * from_stride +
                 static_cast<std::size_t>(sprite.x),
             from_stride,
             image1_.pixels.data() + static_cast<std::size_t>(dy) * to_stride +
                 static_cast<std::size_t>(dx),
             to_stride, sprite.width, sprite.height);
  } else {
    Copy(atlas_, sprite.x, sprite.y, sprite.width, sprite.height, image1_, dx, dy);
  }
  if (composition_ == Composition::kFull) return;  // every frame is new everywhere
  damage_.Add(to);
}

void Canvas::EndFrame() {
  damage_.Finish();
}

}  // namespace marulex
