/*
 * Keeps at most one Animation and replaces it whole for each new size, reusing the scene, ball
 * count and atlas given at construction. Until the first SetUp, Tick returns no rectangles and
 * Picture is an empty surface.
 */
#include "player/sized_animation.h"

#include <algorithm>

namespace marulex {

SizedAnimation::SizedAnimation(const Surface& atlas, SceneSetting scene, std::int32_t ball_count)
    : atlas_(atlas), scene_(scene), ball_count_(ball_count) {}

void SizedAnimation::SetUp(Size size, std::uint32_t seed, const PictureMemory& picture_memory) {
  // The old scene's memory goes first: the new one may be as large.
  animation_.reset();
  size_ = size;
  // size_ keeps the size asked for, so SetUpFor can match it, while each side actually played is
  // held within 0 to kLargestSide.
  const std::int32_t played_width = std::clamp(size.width, 0, kLargestSide);
  const std::int32_t played_height = std::clamp(size.height, 0, kLargestSide);
  animation_ = std::make_unique<Animation>(
      played_width, played_height, scene_, ball_count_, seed, atlas_, Composition::kDirty,
      picture_memory ? picture_memory(played_width, played_height) : nullptr);
}

std::span<const Rect> SizedAnimation::Tick() {
  if (!animation_) return {};
  animation_->Timer1Timer();
  return animation_->Changed();
}

}  // namespace marulex
