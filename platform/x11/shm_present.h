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
  // `depth` is the window's, as PictureDepth() gives it.
  ShmPresenter(const SharedPixels& shared, xcb_window_t window, const Surface& picture,
               std::uint8_t depth);
  ~ShmPresenter() override;
  ShmPresenter(const ShmPresenter&) = delete;
  ShmPresenter& operator=(const ShmPresenter&) = delete;

  void Put(std::span<const Rect> rectangles) override;
  bool Taken() override;
  void WaitUntilTaken() override;
  xcb_connection_t* AnswerConnection() const override { return connection_; }

 private:
  xcb_connection_t* connection_;
  xcb_window_t window_;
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
