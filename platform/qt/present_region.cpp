#include "platform/qt/present_region.h"

namespace marulex::qt {

namespace {

// What QRegion::setRects accepts: sorted by top, then by left; rectangles with the same top have
// the same height and neither touch nor overlap; a new top starts below the previous band.
bool IsBanded(std::span<const QRect> rects) {
  for (std::size_t i = 1; i < rects.size(); ++i) {
    const QRect& a = rects[i - 1];
    const QRect& b = rects[i];
    if (b.top() == a.top()) {
      if (b.height() != a.height() || b.left() <= a.right() + 1) return false;
    } else if (b.top() <= a.bottom()) {
      return false;
    }
  }
  return true;
}

}  // namespace

const QRegion& PresentRegion::Set(std::span<const Rect> rectangles) {
  scratch_.clear();
  for (const Rect& r : rectangles) {
    if (!r.Empty()) scratch_.emplace_back(r.x, r.y, r.width, r.height);
  }
  // The program's rectangles come banded; anything else is united piece by piece.
  if (IsBanded(scratch_)) {
    region_.setRects(scratch_.data(), static_cast<int>(scratch_.size()));
  } else {
    region_ = QRegion();
    for (const QRect& r : scratch_)
      region_ += r;
  }
  return region_;
}

}  // namespace marulex::qt
