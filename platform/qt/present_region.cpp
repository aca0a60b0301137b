#include "platform/qt/present_region.h"

namespace marulex::qt {

const QRegion& PresentRegion::Set(std::span<const Rect> rectangles) {
  kept_.clear();
  scratch_.clear();
  for (const Rect& r : rectangles) {
    if (r.Empty()) continue;
    kept_.push_back(r);
    scratch_.emplace_back(r.x, r.y, r.width, r.height);
  }
  // The program's rectangles come banded; anything else is united piece by piece.
  if (AreBanded(kept_)) {
    region_.setRects(scratch_.data(), static_cast<int>(scratch_.size()));
  } else {
    region_ = QRegion();
    for (const QRect& r : scratch_)
      region_ += r;
  }
  return region_;
}

}  // namespace marulex::qt
