// Presents a picture that lives in memory shared with the X server (SharedPixels): the pixels
// are not copied on our side, and a frame is one request whose clip list holds the changed
// rectangles, so that the server copies exactly those. The server says on the picture's own
// connection when it has read a put.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/x11/presenter.h"
#include "platform/x11/shared_pixels.h"

namespace marulex::x11 {

class ShmPresenter final : public Presenter {
 public:
  // Its requests go over the picture's own connection.
  ShmPresenter(const SharedPixels& shared, xcb_window_t window, std::uint8_t depth,
               const Surface& picture);
  ~ShmPresenter() override;

  void Put(std::span<const Rect> rectangles) override;
  bool Taken() override;
  void WaitUntilTaken() override;

 private:
  std::uint32_t segment_;
  std::uint8_t completion_;  // the event that says a put is read
  bool reading_ = false;     // a put is out whose completion has not come back
  std::uint32_t put_ = 0;    // its sequence number
  std::vector<Rect> areas_;  // the rectangles within the picture
  std::vector<xcb_rectangle_t> clip_;
};

}  // namespace marulex::x11
