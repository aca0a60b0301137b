// Brings rectangles of the picture to an X window that the program may not own: through shared
// memory where the server allows it, else by plain image requests (a server on another machine,
// or one without MIT-SHM).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <span>

#include "scene/surface.h"

namespace marulex::hack {

class FramePresenter {
 public:
  virtual ~FramePresenter() = default;
  // Puts these rectangles of `picture` at the same place in the window and returns once the
  // server has them. Parts beyond the presenter's width x height are left out.
  virtual void Put(const Surface& picture, std::span<const Rect> rectangles) = 0;
};

// A presenter for a width x height picture on `window`, or nullptr when the window's pixels are
// not 32-bit 0x00RRGGBB words in this machine's byte order (the picture's layout) or the window
// cannot be looked at.
std::unique_ptr<FramePresenter> CreateFramePresenter(xcb_connection_t* connection,
                                                     xcb_window_t window, std::int32_t width,
                                                     std::int32_t height);

}  // namespace marulex::hack
