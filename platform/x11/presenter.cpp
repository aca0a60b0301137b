#include "platform/x11/presenter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/x11/picture_depth.h"
#include "platform/x11/shm_present.h"

namespace marulex::hack {

namespace {

class SharedMemoryPresenter final : public FramePresenter {
 public:
  explicit SharedMemoryPresenter(std::unique_ptr<x11::ShmPresenter> shared)
      : shared_(std::move(shared)) {}
  void Put(std::span<const Rect> rectangles) override { shared_->Put(rectangles); }
  void WaitUntilRead() override { shared_->WaitUntilRead(); }

 private:
  std::unique_ptr<x11::ShmPresenter> shared_;
};

// Plain PutImage requests, each within the server's request size; the rows are copied once into
// a buffer of the request's shape.
class ImageRequestPresenter final : public FramePresenter {
 public:
  ImageRequestPresenter(xcb_connection_t* connection, xcb_window_t window, const Surface& picture,
                        std::uint8_t depth)
      : connection_(connection), window_(window), picture_(picture), depth_(depth) {
    // The request's own fields take 24 bytes, 28 as a big request.
    const std::uint64_t request_words = xcb_get_maximum_request_length(connection);
    most_pixels_ = static_cast<std::int32_t>(
        std::clamp<std::uint64_t>(request_words, 16, std::uint64_t{1} << 24) - 8);
    gc_ = xcb_generate_id(connection);
    const std::uint32_t no_exposures = 0;
    xcb_create_gc(connection, gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
  }
  ~ImageRequestPresenter() override {
    xcb_free_gc(connection_, gc_);
    xcb_flush(connection_);
  }
  ImageRequestPresenter(const ImageRequestPresenter&) = delete;
  ImageRequestPresenter& operator=(const ImageRequestPresenter&) = delete;

  void Put(std::span<const Rect> rectangles) override {
    for (const Rect& rectangle : rectangles) {
      const Rect area = Intersect(rectangle, picture_.Bounds());
      if (area.Empty()) continue;
      const std::int32_t columns = std::min(area.width, most_pixels_);
      const std::int32_t rows = std::max(1, most_pixels_ / columns);
      for (std::int32_t y = area.y; y < area.y + area.height; y += rows) {
        for (std::int32_t x = area.x; x < area.x + area.width; x += columns) {
          PutPiece(Intersect({x, y, columns, rows}, area));
        }
      }
    }
    // One round trip: the frame is on the screen when this returns, and the server is never
    // more than a frame behind.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }
  // The pixels went with the requests.
  void WaitUntilRead() override {}

 private:
  void PutPiece(const Rect& piece) {
    const auto row_pixels = static_cast<std::size_t>(piece.width);
    buffer_.resize(row_pixels * static_cast<std::size_t>(piece.height));
    for (std::int32_t row = 0; row < piece.height; ++row) {
      const Pixel* from =
          picture_.pixels.data() +
          static_cast<std::size_t>(piece.y + row) * static_cast<std::size_t>(picture_.width) +
          static_cast<std::size_t>(piece.x);
      std::memcpy(buffer_.data() + static_cast<std::size_t>(row) * row_pixels, from,
                  row_pixels * sizeof(Pixel));
    }
    xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_,
                  static_cast<std::uint16_t>(piece.width), static_cast<std::uint16_t>(piece.height),
                  static_cast<std::int16_t>(piece.x), static_cast<std::int16_t>(piece.y), 0, depth_,
                  static_cast<std::uint32_t>(buffer_.size() * sizeof(Pixel)),
                  reinterpret_cast<const std::uint8_t*>(buffer_.data()));
  }

  xcb_connection_t* connection_;
  xcb_window_t window_;
  const Surface& picture_;
  std::uint8_t depth_;
  std::int32_t most_pixels_ = 1;
  std::uint32_t gc_ = 0;
  std::vector<Pixel> buffer_;
};

}  // namespace

std::unique_ptr<FramePresenter> CreateFramePresenter(xcb_connection_t* connection,
                                                     xcb_window_t window, const Surface& picture) {
  const std::uint8_t depth = x11::PictureDepth(connection, window);
  if (depth == 0) return nullptr;
  if (auto shared = x11::ShmPresenter::Create(window, picture)) {
    return std::make_unique<SharedMemoryPresenter>(std::move(shared));
  }
  return std::make_unique<ImageRequestPresenter>(connection, window, picture, depth);
}

}  // namespace marulex::hack
