// Pixel memory that the X server reads too: a System V shared-memory segment attached to the
// server with MIT-SHM, over a connection of its own. A picture composed here goes to a window
// without being copied first, and the server's word that it has read a frame comes back on that
// connection, apart from the toolkit's events.
#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

#include "scene/surface.h"

namespace marulex::x11 {

class SharedPixels final : public PixelMemory {
 public:
  // Room for width x height pixels shared with the X server named by $DISPLAY, or nullptr when
  // there is none or it cannot share memory with us (no MIT-SHM, or a server on another machine);
  // the picture then lives on the heap.
  static std::unique_ptr<SharedPixels> Create(std::int32_t width, std::int32_t height);
  ~SharedPixels() override;
  SharedPixels(const SharedPixels&) = delete;
  SharedPixels& operator=(const SharedPixels&) = delete;

  Pixel* Data() override { return static_cast<Pixel*>(memory_); }
  // The connection the segment is attached over, and the segment as the server knows it.
  xcb_connection_t* Connection() const { return connection_; }
  xcb_shm_seg_t Segment() const { return segment_; }

 private:
  explicit SharedPixels(xcb_connection_t* connection) : connection_(connection) {}

  xcb_connection_t* connection_;
  void* memory_ = nullptr;
  xcb_shm_seg_t segment_ = 0;
};

}  // namespace marulex::x11
