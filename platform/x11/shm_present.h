// Presents a picture that lives in memory shared with the X server (SharedPixels) straight to an
// X window: the pixels are not copied on our side, and a frame is one request whose clip list
// holds the changed rectangles, so that the server copies exactly those. The request goes out
// without waiting; the server says when it has read the picture, and the picture must not change
// before WaitUntilRead() has returned.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "scene/surface.h"

namespace marulex::x11 {

class ShmPresenter {
 public:
  // nullptr when the picture does not live in SharedPixels, or the window lays out pixels
  // otherwise than 0x00RRGGBB in 32 bits; the caller then repaints through Qt.
  static std::unique_ptr<ShmPresenter> Create(xcb_window_t window, const Surface& picture);
  ~ShmPresenter();
  ShmPresenter(const ShmPresenter&) = delete;
  ShmPresenter& operator=(const ShmPresenter&) = delete;

  // Whether this presenter shows `picture`'s pixels.
  bool Shows(const Surface& picture) const;

  // Sends these rectangles of the picture to the window.
  void Put(std::span<const Rect> rectangles);
  // Returns once the server has read what the last Put() sent: the picture may change then, and
  // the window shows it.
  void WaitUntilRead();

 private:
  ShmPresenter(xcb_connection_t* connection, xcb_window_t window, const Surface& picture,
               std::uint32_t segment, std::uint8_t depth);

  xcb_connection_t* connection_;
  xcb_window_t window_;
  const Pixel* pixels_;
  std::int32_t width_;
  std::int32_t height_;
  std::uint32_t segment_;
  std::uint8_t depth_;
  std::uint8_t completion_;  // the event that says a put is read
  std::uint32_t gc_ = 0;
  bool reading_ = false;     // a put is out whose completion has not come back
  std::uint32_t put_ = 0;    // its sequence number
  std::vector<Rect> areas_;  // the rectangles within the picture
  std::vector<xcb_rectangle_t> clip_;
};

}  // namespace marulex::x11
