// The animation as a draw-only front end plays it: set up for the size of the place it is shown
// in, and set up anew, as at a new start, whenever that place takes another size.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "scene/animation.h"

namespace marulex {

class SizedAnimation {
 public:
  // The scene is played on at most this many pixels each way: a larger window (which no screen
  // reaches) keeps black beyond them, as it does right of and below the scene's grid.
  static constexpr std::int32_t kLargestSide = 16384;

  // `atlas` must outlive the animation.
  SizedAnimation(const Surface& atlas, SceneSetting scene, std::int32_t ball_count);

  // Memory for a picture of width x height pixels, or nullptr for the heap.
  using PictureMemory = std::function<std::unique_ptr<PixelMemory>(std::int32_t, std::int32_t)>;

  // Sets the scene up for a place of `size`, seeded with `seed`, its picture in memory from
  // `picture_memory` when given. Until the next tick the picture is black.
  void SetUp(Size size, std::uint32_t seed, const PictureMemory& picture_memory = {});
  // Whether the scene was last set up for a place of this size.
  bool SetUpFor(Size size) const { return animation_ && size == size_; }

  // One tick; returns the rectangles of the picture that changed.
  std::span<const Rect> Tick();
  const Surface& Picture() const { return animation_ ? animation_->Image1() : empty_; }

 private:
  const Surface& atlas_;
  SceneSetting scene_;
  std::int32_t ball_count_;
  Size size_;
  std::unique_ptr<Animation> animation_;
  Surface empty_;
};

}  // namespace marulex
