/*
 * Sends a picture's rectangles to a window as plain image requests, cut into pieces that each fit
 * the server's request limit, then sends a get-input-focus request whose reply shows the server
 * has handled them all. Put first waits out the previous reply. Taken polls for that reply without
 * blocking, and WaitUntilTaken blocks for it. The destructor waits too, so no reply is left queued
 * on the connection.
 */
#include "platform/x11/image_present.h"

// xcb_poll_for_reply, which the protocol headers leave out.
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstring>

#include "platform/x11/xcb_reply.h"

namespace marulex::x11 {

ImagePresenter::ImagePresenter(xcb_connection_t* connection, xcb_window_t window,
                               std::uint8_t depth, const Surface& picture)
    : Presenter(connection, window, depth, picture) {
  // The request's own fields take 24 bytes, 28 as a big request.
  const std::uint64_t request_words = xcb_get_maximum_request_length(connection);
  // The limit counts 4-byte words and a pixel fills one word, so after the request's own fields
  // about words minus 8 pixels fit. For example, a limit of 65535 words gives 65527 pixels per
  // piece.
  most_pixels_ = static_cast<std::int32_t>(
      std::clamp<std::uint64_t>(request_words, 16, std::uint64_t{1} << 24) - 8);
}

ImagePresenter::~ImagePresenter() {
  // The answer must not be left for whoever reads the connection next.
  WaitUntilTaken();
}

void ImagePresenter::Put(std::span<const Rect> rectangles) {
  WaitUntilTaken();
  bool any = false;
  for (const Rect& rectangle : rectangles) {
    const Rect area = Intersect(rectangle, {0, 0, width_, height_});
    if (area.Empty()) continue;
    any = true;
    const std::int32_t columns = std::min(area.width, most_pixels_);
    // A piece holds at most most_pixels_ pixels and always at least one row. With a
    // 1000-pixel-wide area and 65527 pixels it is 1000 columns by 65 rows; an area wider than the
    // limit gets pieces of one row each.
    const std::int32_t rows = std::max(1, most_pixels_ / columns);
    for (std::int32_t y = area.y; y < area.y + area.height; y += rows) {
      for (std::int32_t x = area.x; x < area.x + area.width; x += columns) {
        // Pieces at the right and bottom edges are trimmed to the area.
        PutPiece(Intersect({x, y, columns, rows}, area));
      }
    }
  }
  // When nothing was sent, no reply is asked for: waiting_ stays false and Taken reports true at
  // once.
  if (!any) return;
  answer_ = xcb_get_input_focus(connection_);
  waiting_ = true;
  xcb_flush(connection_);
}

bool ImagePresenter::Taken() {
  if (!waiting_) return true;
  void* reply = nullptr;
  xcb_generic_error_t* error = nullptr;
  // 1 once the answer (or an error in its place) is there; also 1 on a lost connection.
  if (xcb_poll_for_reply(connection_, answer_.sequence, &reply, &error) == 0) return false;
  Owned(reply);
  Owned(error);
  waiting_ = false;
  return true;
}

void ImagePresenter::WaitUntilTaken() {
  if (!waiting_) return;
  // Cleared first, because the reply call below blocks until the answer or an error has arrived.
  waiting_ = false;
  Owned(xcb_get_input_focus_reply(connection_, answer_, nullptr));
}

void ImagePresenter::PutPiece(const Rect& piece) {
  const auto row_pixels = static_cast<std::size_t>(piece.width);
  // The buffer is reused from piece to piece and holds the piece's rows packed at its own width,
  // not at the picture's row length.
  buffer_.resize(row_pixels * static_cast<std::size_t>(piece.height));
  for (std::int32_t row = 0; row < piece.height; ++row) {
    const Pixel* from = pixels_ +
                        static_cast<std::size_t>(piece.y + row) * static_cast<std::size_t>(width_) +
                        static_cast<std::size_t>(piece.x);
    std::memcpy(buffer_.data() + static_cast<std::size_t>(row) * row_pixels, from,
                row_pixels * sizeof(Pixel));
  }
  // Z-pixmap data with no left padding, at the depth PictureDepth accepted; the byte count is the
  // packed buffer's size.
  xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_,
                static_cast<std::uint16_t>(piece.width), static_cast<std::uint16_t>(piece.height),
                static_cast<std::int16_t>(piece.x), static_cast<std::int16_t>(piece.y), 0, depth_,
                static_cast<std::uint32_t>(buffer_.size() * sizeof(Pixel)),
                reinterpret_cast<const std::uint8_t*>(buffer_.data()));
}

}  // namespace marulex::x11
