// One buffer of a surface in memory shared with the compositor (wl_shm, XRGB8888, which is the
// picture's own pixel layout). The compositor may read it from its commit until it releases it;
// in between the buffer is held and nothing is written into it.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "scene/surface.h"

namespace marulex::wayland {

class ShmBuffer {
 public:
  // A black buffer of width x height pixels; nullptr when the memory cannot be had.
  static std::unique_ptr<ShmBuffer> Create(wl_shm* shm, std::int32_t width, std::int32_t height);
  ~ShmBuffer();
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  wl_buffer* Buffer() const { return buffer_; }
  // Attached and not yet released by the compositor.
  bool Held() const { return held_; }
  void Attached() { held_ = true; }

  // The picture changed in these rectangles since this buffer last took it.
  void Missed(std::span<const Rect> rectangles);
  // Copies what it missed from `picture` (at most the buffer's size, from its top left corner).
  void CatchUp(const Surface& picture);

 private:
  ShmBuffer(wl_buffer* buffer, Pixel* pixels, std::size_t bytes, std::int32_t width,
            std::int32_t height);
  static void Released(void* data, wl_buffer* buffer);

  wl_buffer* buffer_;
  Pixel* pixels_;
  std::size_t bytes_;
  std::int32_t width_;
  std::int32_t height_;
  bool held_ = false;
  std::vector<Rect> missed_;
  std::int64_t missed_cost_ = 0;
  // A new buffer has none of the picture.
  bool missed_all_ = true;
};

}  // namespace marulex::wayland
