// The animation as marulex-hack plays it: set up for the size of the window it draws into, and
// set up anew, as at a new start, whenever that window takes another size.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "scene/animation.h"

namespace marulex {

class HackAnimation {
 public:
  // The scene is played on at most this many pixels each way: a larger window (which no screen
  // reaches) keeps black beyond them, as it does right of and below the scene's grid.
  static constexpr std::int32_t kLargestSide = 16384;

  // `atlas` must outlive the animation.
  HackAnimation(const Surface& atlas, std::int32_t mode_setting, std::int32_t ball_count);

  // Memory for a picture of width x height pixels, or nullptr for the heap.
  using PictureMemory = std::function<std::unique_ptr<PixelMemory>(std::int32_t, std::int32_t)>;

  // Sets the scene up for a window of width x height, seeded with `seed`, its picture in memory
  // from `picture_memory` when given. Until the next tick the picture is black.
  void SetUp(std::int32_t width, std::int32_t height, std::uint32_t seed,
             const PictureMemory& picture_memory = {});
  // Whether the scene was last set up for a window of this size.
  bool SetUpFor(std::int32_t width, std::int32_t height) const {
    return animation_ && width == window_width_ && height == window_height_;
  }

  // One tick; returns the rectangles of the picture that changed.
  std::span<const Rect> Tick();
  const Surface& Picture() const { return animation_ ? animation_->Image1() : empty_; }

 private:
  const Surface& atlas_;
  std::int32_t mode_setting_;
  std::int32_t ball_count_;
  std::int32_t window_width_ = 0;
  std::int32_t window_height_ = 0;
  std::unique_ptr<Animation> animation_;
  Surface empty_;
};

}  // namespace marulex
