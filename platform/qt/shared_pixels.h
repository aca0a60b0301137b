// Pixel memory that the X server reads too: a System V shared-memory segment attached to the
// server with MIT-SHM. A picture composed here goes to a window without being copied first.
#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

#include "scene/surface.h"

namespace marulex::qt {

class SharedPixels final : public PixelMemory {
 public:
  // Room for width x height pixels, or nullptr when the server cannot share memory with us (no
  // MIT-SHM, or a server on another machine); the picture then lives on the heap.
  static std::unique_ptr<SharedPixels> Create(xcb_connection_t* connection, std::int32_t width,
                                              std::int32_t height);
  ~SharedPixels() override;
  SharedPixels(const SharedPixels&) = delete;
  SharedPixels& operator=(const SharedPixels&) = delete;

  Pixel* Data() override { return static_cast<Pixel*>(memory_); }
  xcb_connection_t* Connection() const { return connection_; }
  // The segment as the server knows it.
  xcb_shm_seg_t Segment() const { return segment_; }

 private:
  explicit SharedPixels(xcb_connection_t* connection) : connection_(connection) {}

  xcb_connection_t* connection_;
  void* memory_ = nullptr;
  xcb_shm_seg_t segment_ = 0;
};

}  // namespace marulex::qt
