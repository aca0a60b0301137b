// Brings rectangles of the picture to an X window that the program may not own: from memory
// shared with the server where it allows that, else by plain image requests (a server on another
// machine, or one without MIT-SHM).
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
  // Puts these rectangles of the picture at the same place in the window.
  virtual void Put(std::span<const Rect> rectangles) = 0;
  // Returns once the server has read what the last Put() sent: the picture may change then.
  virtual void WaitUntilRead() = 0;
};

// A presenter of `picture` (which must outlive it) on `window`: straight from the picture's
// memory when the server shares it, else by copies. nullptr when the window's pixels are not
// 32-bit 0x00RRGGBB words in this machine's byte order (the picture's layout) or the window
// cannot be looked at.
std::unique_ptr<FramePresenter> CreateFramePresenter(xcb_connection_t* connection,
                                                     xcb_window_t window, const Surface& picture);

}  // namespace marulex::hack
