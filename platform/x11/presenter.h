// Brings rectangles of a picture to an X window that the program need not own (a saver window of
// its own, the daemon's window, the root window). From memory shared with the server where the
// picture lives there (SharedPixels) and the server takes it, else by plain image requests (a
// server on another machine, or one without MIT-SHM). Either way a Put returns without waiting
// for the server, and the picture must not change until the server has taken what was put.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <span>

#include "scene/surface.h"

namespace marulex::x11 {

class Presenter {
 public:
  // A presenter of `picture` (which must outlive it) on `window`, whose requests go over
  // `connection` unless the picture's shared memory has a connection of its own. nullptr when
  // the window's pixels are not 32-bit 0x00RRGGBB words in this machine's byte order (the
  // picture's layout) or the window cannot be looked at.
  static std::unique_ptr<Presenter> Create(xcb_connection_t* connection, xcb_window_t window,
                                           const Surface& picture);
  // Whether `picture` lives in memory the server shares (SharedPixels).
  static bool Shared(const Surface& picture);
  virtual ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Whether this presenter shows `picture`'s pixels.
  bool Shows(const Surface& picture) const {
    return picture.pixels.data() == pixels_ && picture.width == width_ && picture.height == height_;
  }

  // Sends these rectangles of the picture to the same place in the window; does not wait.
  virtual void Put(std::span<const Rect> rectangles) = 0;
  // Whether the server has taken all that was put, so that the picture may change. Reads what
  // the server has said so far; never waits.
  virtual bool Taken() = 0;
  // Returns once Taken().
  virtual void WaitUntilTaken() = 0;
  // The connection the requests go over, on which the server also says that it has taken a
  // put: a wait for that watches its descriptor.
  xcb_connection_t* AnswerConnection() const { return connection_; }

 protected:
  // Requests go over `connection` to `window` (of `depth`, as PictureDepth() gives it), with a
  // graphics context of their own that makes no exposures.
  Presenter(xcb_connection_t* connection, xcb_window_t window, std::uint8_t depth,
            const Surface& picture);

  xcb_connection_t* const connection_;
  const xcb_window_t window_;
  const std::uint8_t depth_;
  const std::uint32_t gc_;
  const Pixel* const pixels_;
  const std::int32_t width_;
  const std::int32_t height_;
};

}  // namespace marulex::x11
