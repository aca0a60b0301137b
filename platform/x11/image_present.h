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
  // `depth` is the window's, as PictureDepth() gives it.
  ImagePresenter(xcb_connection_t* connection, xcb_window_t window, const Surface& picture,
                 std::uint8_t depth);
  ~ImagePresenter() override;
  ImagePresenter(const ImagePresenter&) = delete;
  ImagePresenter& operator=(const ImagePresenter&) = delete;

  void Put(std::span<const Rect> rectangles) override;
  bool Taken() override;
  void WaitUntilTaken() override;
  xcb_connection_t* AnswerConnection() const override { return connection_; }

 private:
  void PutPiece(const Rect& piece);

  xcb_connection_t* connection_;
  xcb_window_t window_;
  const Surface& picture_;
  std::uint8_t depth_;
  std::int32_t most_pixels_ = 1;
  std::uint32_t gc_ = 0;
  std::vector<Pixel> buffer_;
  bool waiting_ = false;  // for the answer to `answer_`
  xcb_get_input_focus_cookie_t answer_{};
};

}  // namespace marulex::x11
