// Presents a picture in plain memory by image requests, each within the server's request size;
// the rows of a piece are copied once into a buffer of the request's shape. A request for the
// input focus follows the pieces: its answer says that the server has taken them all.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/x11/presenter.h"

namespace marulex::x11 {

class ImagePresenter final : public Presenter {
 public:
  ImagePresenter(xcb_connection_t* connection, xcb_window_t window, std::uint8_t depth,
                 const Surface& picture);
  ~ImagePresenter() override;

  void Put(std::span<const Rect> rectangles) override;
  bool Taken() override;
  void WaitUntilTaken() override;

 private:
  void PutPiece(const Rect& piece);

  std::int32_t most_pixels_ = 1;
  std::vector<Pixel> buffer_;
  bool waiting_ = false;  // for the answer to `answer_`
  xcb_get_input_focus_cookie_t answer_{};
};

}  // namespace marulex::x11
