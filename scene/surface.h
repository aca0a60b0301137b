// Plain-memory drawing surfaces and the two drawing operations the animation uses:
// an opaque rectangle copy clipped to both surfaces, and a black fill.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace marulex {

// 0xFFRRGGBB: opaque, and laid out as both Qt's RGB32 and a 32-bit Windows DIB expect,
// so a backend can present the pixels without converting them.
using Pixel = std::uint32_t;

constexpr Pixel Rgb(std::uint32_t rgb) {
  return 0xFF000000u | (rgb & 0x00FFFFFFu);
}
constexpr Pixel kBlack = Rgb(0x000000);

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  bool Empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The grid that backgrounds are laid out on and that changes are marked on: tiles of this many
// pixels each way, from the surface's top left.
inline constexpr std::int32_t kTile = 8;

// The part of `a` that lies inside `b`; empty (width or height 0) when they do not meet.
inline Rect Intersect(const Rect& a, const Rect& b) {
  // 64-bit so that rectangles near the ends of the 32-bit range cannot overflow.
  const std::int64_t left = a.x > b.x ? a.x : b.x;
  const std::int64_t top = a.y > b.y ? a.y : b.y;
  const std::int64_t a_right = std::int64_t{a.x} + a.width, b_right = std::int64_t{b.x} + b.width;
  const std::int64_t a_bottom = std::int64_t{a.y} + a.height;
  const std::int64_t b_bottom = std::int64_t{b.y} + b.height;
  const std::int64_t right = a_right < b_right ? a_right : b_right;
  const std::int64_t bottom = a_bottom < b_bottom ? a_bottom : b_bottom;
  if (right <= left || bottom <= top) return {};
  return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
          static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
}

// Whether the rectangles are banded, as the display systems' region lists may claim without
// sorting: ordered by top, then left; those with the same top have the same height and neither
// overlap nor touch; each new top lies below the band before it.
bool AreBanded(std::span<const Rect> rects);

// Memory for a surface's pixels that the surface does not allocate itself: memory the display
// reads, so that a frame composed there needs no copy to be shown.
class PixelMemory {
 public:
  virtual ~PixelMemory() = default;
  // Room for the pixels the memory was made for; it stays in place for the memory's life.
  virtual Pixel* Data() = 0;
};

// A surface's pixels, row by row from the top: on the heap, or in memory handed in. A copy is
// always on the heap; a move keeps the memory where it is.
class PixelBuffer {
 public:
  PixelBuffer() = default;
  // `count` pixels of colour `fill`, in `memory` when given (it must hold `count` pixels).
  PixelBuffer(std::size_t count, Pixel fill, std::unique_ptr<PixelMemory> memory = nullptr);
  PixelBuffer(const PixelBuffer& other);
  PixelBuffer& operator=(const PixelBuffer& other);
  PixelBuffer(PixelBuffer&& other) noexcept;
  PixelBuffer& operator=(PixelBuffer&& other) noexcept;
  ~PixelBuffer() = default;

  Pixel* data() { return data_; }
  const Pixel* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Pixel* begin() { return data_; }
  Pixel* end() { return data_ + size_; }
  const Pixel* begin() const { return data_; }
  const Pixel* end() const { return data_ + size_; }
  Pixel& operator[](std::size_t i) { return data_[i]; }
  const Pixel& operator[](std::size_t i) const { return data_[i]; }
  // The memory handed in, or nullptr for pixels on the heap.
  PixelMemory* Memory() const { return memory_.get(); }

  friend bool operator==(const PixelBuffer& a, const PixelBuffer& b);
  friend bool operator==(const PixelBuffer& a, const std::vector<Pixel>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  void Release();

  std::vector<Pixel> heap_;
  std::unique_ptr<PixelMemory> memory_;
  Pixel* data_ = nullptr;
  std::size_t size_ = 0;
};

struct Surface {
  std::int32_t width = 0;
  std::int32_t height = 0;
  PixelBuffer pixels;

  Surface() = default;
  // A black width x height surface; negative sizes give an empty surface. Its pixels live in
  // `memory` when that is given and the surface is not empty, on the heap otherwise.
  Surface(std::int32_t w, std::int32_t h, std::unique_ptr<PixelMemory> memory = nullptr);

  Rect Bounds() const { return {0, 0, width, height}; }
  Pixel At(std::int32_t x, std::int32_t y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  Pixel& At(std::int32_t x, std::int32_t y) {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  // Where pixel (x, y) lies in memory, the row after it `width` pixels on.
  const Pixel* Address(std::int32_t x, std::int32_t y) const {
    return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
  }
  Pixel* Address(std::int32_t x, std::int32_t y) {
    return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
  }
  friend bool operator==(const Surface&, const Surface&) = default;
};

// Copies h rows of w pixels, `from` and `to` advancing by their strides; sprites are 4, 8 or 32
// pixels wide, and a row of a known width copies without a library call.
template <std::size_t kWidth>
inline void CopyRowsOf(const Pixel* from, std::size_t from_stride, Pixel* to, std::size_t to_stride,
                       std::int32_t h) {
  for (std::int32_t row = 0; row < h; ++row, from += from_stride, to += to_stride)
    std::memcpy(to, from, kWidth * sizeof(Pixel));
}
inline void CopyRows(const Pixel* from, std::size_t from_stride, Pixel* to, std::size_t to_stride,
                     std::int32_t w, std::int32_t h) {
  switch (w) {
    case 4:
      return CopyRowsOf<4>(from, from_stride, to, to_stride, h);
    case 8:
      return CopyRowsOf<8>(from, from_stride, to, to_stride, h);
    case 32:
      return CopyRowsOf<32>(from, from_stride, to, to_stride, h);
    default: {
      const auto bytes = static_cast<std::size_t>(w) * sizeof(Pixel);
      for (std::int32_t row = 0; row < h; ++row, from += from_stride, to += to_stride)
        std::memmove(to, from, bytes);
      return;
    }
  }
}

// Copy() of a rectangle that reaches past either surface.
void CopyClipped(const Surface& source, std::int32_t sx, std::int32_t sy, std::int32_t w,
                 std::int32_t h, Surface& target, std::int32_t dx, std::int32_t dy);

// Copies the w x h rectangle at (sx, sy) of `source` to (dx, dy) of `target`, opaque and unscaled.
// Pixels that would come from outside `source` or land outside `target` are dropped.
inline void Copy(const Surface& source, std::int32_t sx, std::int32_t sy, std::int32_t w,
                 std::int32_t h, Surface& target, std::int32_t dx, std::int32_t dy) {
  // Nearly every copy lies wholly on both surfaces; it needs no clipping.
  if (w > 0 && h > 0 && sx >= 0 && sy >= 0 && dx >= 0 && dy >= 0 && w <= source.width - sx &&
      h <= source.height - sy && w <= target.width - dx && h <= target.height - dy) {
    const auto from_stride = static_cast<std::size_t>(source.width);
    const auto to_stride = static_cast<std::size_t>(target.width);
    CopyRows(source.pixels.data() + static_cast<std::size_t>(sy) * from_stride +
                 static_cast<std::size_t>(sx),
             from_stride,
             target.pixels.data() + static_cast<std::size_t>(dy) * to_stride +
                 static_cast<std::size_t>(dx),
             to_stride, w, h);
    return;
  }
  CopyClipped(source, sx, sy, w, h, target, dx, dy);
}

// What such a copy writes: `to` on the target (empty when nothing), taken from (sx, sy) on.
struct CopyArea {
  Rect to;
  std::int32_t sx = 0;
  std::int32_t sy = 0;
};
CopyArea ClipCopy(const Rect& source_bounds, std::int32_t sx, std::int32_t sy, std::int32_t w,
                  std::int32_t h, const Rect& target_bounds, std::int32_t dx, std::int32_t dy);

// Carries out the rows `first_row` to `end_row` - 1 (target rows, within area.to) of a copy
// clipped by ClipCopy.
void CopyRows(const Surface& source, const CopyArea& area, Surface& target, std::int32_t first_row,
              std::int32_t end_row);

// Sets the part of `area` that lies on `target` to black.
void FillBlack(Surface& target, const Rect& area);

}  // namespace marulex
