/*
 * Provides the plain-memory drawing surfaces. PixelBuffer points data_ at either its own heap
 * vector or handed-in memory, and copies always go to the heap. A clipped copy takes two steps:
 * ClipCopy finds the part of the target that lies on both surfaces, then CopyRows moves those
 * rows. AreBanded checks the ordering that Damage::Rects() promises, and FillBlack clears the part
 * of a rectangle that lies on a surface.
 */
#include "scene/surface.h"

#include <algorithm>
#include <cstring>

namespace marulex {

bool AreBanded(std::span<const Rect> rects) {
  for (std::size_t i = 1; i < rects.size(); ++i) {
    const Rect& a = rects[i - 1];
    const Rect& b = rects[i];
    if (b.y == a.y) {
      // Within a band the rectangles must share their height and leave a gap: a rectangle starting
      // exactly at the previous one's right edge counts as touching and fails.
      if (b.height != a.height || b.x <= a.x + a.width) return false;
    } else if (b.y < a.y + a.height) {
      return false;
    }
  }
  return true;
}

PixelBuffer::PixelBuffer(std::size_t count, Pixel fill, std::unique_ptr<PixelMemory> memory)
    : memory_(count > 0 ? std::move(memory) : nullptr), size_(count) {
  if (memory_) {
    data_ = memory_->Data();
    std::fill_n(data_, size_, fill);
  } else {
    heap_.assign(count, fill);
    data_ = heap_.data();
  }
}

PixelBuffer::PixelBuffer(const PixelBuffer& other)
    : heap_(other.begin(), other.end()), data_(heap_.data()), size_(other.size_) {}

PixelBuffer& PixelBuffer::operator=(const PixelBuffer& other) {
  // Builds a heap copy and move-assigns it, leaving the old memory to be released.
  if (this != &other) *this = PixelBuffer(other);
  return *this;
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : heap_(std::move(other.heap_)),
      memory_(std::move(other.memory_)),
      data_(other.data_),
      size_(other.size_) {
  // The moved vector or memory carries its buffer along, so data_ stays valid here; the source is
  // left empty.
  other.Release();
}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
  if (this != &other) {
    heap_ = std::move(other.heap_);
    memory_ = std::move(other.memory_);
    data_ = other.data_;
    size_ = other.size_;
    other.Release();
  }
  return *this;
}

void PixelBuffer::Release() {
  heap_.clear();
  memory_.reset();
  data_ = nullptr;
  size_ = 0;
}

bool operator==(const PixelBuffer& a, const PixelBuffer& b) {
  // Sizes are compared first, so std::equal never reads past the end of b.
  return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
}

Surface::Surface(std::int32_t w, std::int32_t h, std::unique_ptr<PixelMemory> memory)
    : width(std::max(w, 0)),
      height(std::max(h, 0)),
      pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kBlack,
             std::move(memory)) {}

CopyArea ClipCopy(const Rect& source_bounds, std::int32_t sx, std::int32_t sy, std::int32_t w,
                  std::int32_t h, const Rect& target_bounds, std::int32_t dx, std::int32_t dy) {
  // Clip the destination rectangle to the target, then shrink it further to what the source holds.
  const Rect to = Intersect({dx, dy, w, h}, target_bounds);
  if (to.Empty()) return {};
  // Shifts are kept in 64 bits. For example, sx 5 and dx 2 give a shift of 3 from target to source
  // coordinates.
  const std::int64_t shift_x = std::int64_t{sx} - dx;
  const std::int64_t shift_y = std::int64_t{sy} - dy;
  // Moves the source's bounds into target coordinates. For a 10-pixel-wide source with sx 5, dx 2,
  // w 10, it spans -3 to 7, and meeting `to` (2 to 12) leaves x 2, width 5, read from sx 5.
  const Rect source_in_target = Intersect({static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                               source_bounds.x - shift_x, INT32_MIN, INT32_MAX)),
                                           static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                               source_bounds.y - shift_y, INT32_MIN, INT32_MAX)),
                                           source_bounds.width, source_bounds.height},
                                          to);
  if (source_in_target.Empty()) return {};
  return {source_in_target, static_cast<std::int32_t>(source_in_target.x + shift_x),
          static_cast<std::int32_t>(source_in_target.y + shift_y)};
}

void CopyRows(const Surface& source, const CopyArea& area, Surface& target, std::int32_t first_row,
              std::int32_t end_row) {
  if (first_row >= end_row || area.to.Empty()) return;
  // Starts the source first_row - to.y rows below area.sy, so a run of rows can begin partway into
  // the area.
  CopyRows(source.Address(area.sx, area.sy + (first_row - area.to.y)),
           static_cast<std::size_t>(source.width), target.Address(area.to.x, first_row),
           static_cast<std::size_t>(target.width), area.to.width, end_row - first_row);
}

void CopyClipped(const Surface& source, std::int32_t sx, std::int32_t sy, std::int32_t w,
                 std::int32_t h, Surface& target, std::int32_t dx, std::int32_t dy) {
  const CopyArea area = ClipCopy(source.Bounds(), sx, sy, w, h, target.Bounds(), dx, dy);
  CopyRows(source, area, target, area.to.y, area.to.y + area.to.height);
}

void FillBlack(Surface& target, const Rect& area) {
  const Rect to = Intersect(area, target.Bounds());
  // An empty intersection has height 0, so nothing is written.
  for (std::int32_t row = 0; row < to.height; ++row) {
    Pixel* start = &target.At(to.x, to.y + row);
    std::fill(start, start + to.width, kBlack);
  }
}

}  // namespace marulex
