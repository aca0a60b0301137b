/*
 * Chooses how rectangles of the picture reach an X window. CreateFramePresenter first requires a
 * server that takes LSB-first images, a window visual with masks 0xFF0000, 0xFF00 and 0xFF, and a
 * pixmap format of 32 bits per pixel at the window's depth. Only then does it try the
 * shared-memory presenter, falling back to ImageRequestPresenter when that cannot be made. The
 * fallback splits each rectangle into PutImage pieces sized to the server's maximum request,
 * copies their rows into one reused buffer and ends each Put with a round trip.
 */
#include "platform/hack/frame_presenter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/qt/shm_present.h"

namespace marulex::hack {

namespace {

// Hands each Put unchanged to the shared-memory presenter it owns.
class SharedMemoryPresenter final : public FramePresenter {
 public:
  explicit SharedMemoryPresenter(std::unique_ptr<qt::ShmPresenter> shared)
      : shared_(std::move(shared)) {}
  void Put(const Surface& picture, std::span<const Rect> rectangles) override {
    shared_->Put(picture, rectangles);
  }

 private:
  std::unique_ptr<qt::ShmPresenter> shared_;
};

// The window's depth when the picture's pixels can be sent to it as they are, else 0.
std::uint8_t PictureDepth(xcb_connection_t* connection, xcb_window_t window) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  // Only a server that takes image bytes least significant first is accepted; any other byte order
  // gives 0.
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return 0;
  std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window),
                                      nullptr),
      &std::free);
  std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr),
      &std::free);
  // A missing reply, for instance when the id names no window, gives 0.
  if (!attributes || !geometry) return 0;
  const std::uint8_t depth = geometry->depth;
  bool rgb = false;
  // Searches every screen's depth lists at the window's depth for the window's visual, and sets
  // rgb only when that visual's masks are 0xFF0000, 0xFF00 and 0xFF.
  for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen)) {
    for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem; xcb_depth_next(&d)) {
      if (d.data->depth != depth) continue;
      const xcb_visualtype_t* visuals = xcb_depth_visuals(d.data);
      rgb |= std::any_of(
          visuals, visuals + xcb_depth_visuals_length(d.data), [&](const xcb_visualtype_t& visual) {
            return visual.visual_id == attributes->visual && visual.red_mask == 0xFF0000 &&
                   visual.green_mask == 0xFF00 && visual.blue_mask == 0xFF;
          });
    }
  }
  // The depth must also store image pixels as 32-bit units, so that each Pixel maps to one image
  // pixel.
  const xcb_format_t* formats = xcb_setup_pixmap_formats(setup);
  const bool words = std::any_of(formats, formats + xcb_setup_pixmap_formats_length(setup),
                                 [&](const xcb_format_t& format) {
                                   return format.depth == depth && format.bits_per_pixel == 32;
                                 });
  return rgb && words ? depth : 0;
}

// Plain PutImage requests, each within the server's request size; the rows are copied once into
// a buffer of the request's shape.
class ImageRequestPresenter final : public FramePresenter {
 public:
  ImageRequestPresenter(xcb_connection_t* connection, xcb_window_t window, std::int32_t width,
                        std::int32_t height, std::uint8_t depth)
      : connection_(connection), window_(window), bounds_{0, 0, width, height}, depth_(depth) {
    // The request's own fields take 24 bytes, 28 as a big request.
    const std::uint64_t request_words = xcb_get_maximum_request_length(connection);
    // The limit is counted in 4-byte words, one per pixel. It is clamped to between 16 and 2^24
    // words, and then 8 words are taken off to make room for the 28-byte big-request header, so
    // most_pixels_ lies between 8 and 2^24 - 8.
    most_pixels_ = static_cast<std::int32_t>(
        std::clamp<std::uint64_t>(request_words, 16, std::uint64_t{1} << 24) - 8);
    gc_ = xcb_generate_id(connection);
    const std::uint32_t no_exposures = 0;
    // The GC is made on the window itself, so it fits its depth and root, with graphics exposures
    // off.
    xcb_create_gc(connection, gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
  }
  ~ImageRequestPresenter() override {
    // The flush sends FreeGC at once instead of leaving it in xcb's output buffer.
    xcb_free_gc(connection_, gc_);
    xcb_flush(connection_);
  }
  ImageRequestPresenter(const ImageRequestPresenter&) = delete;
  ImageRequestPresenter& operator=(const ImageRequestPresenter&) = delete;

  void Put(const Surface& picture, std::span<const Rect> rectangles) override {
    for (const Rect& rectangle : rectangles) {
      // Clipped to both the picture and the presenter's own size, so nothing beyond width x height
      // is sent.
      const Rect area = Intersect(Intersect(rectangle, picture.Bounds()), bounds_);
      if (area.Empty()) continue;
      // A piece is at most most_pixels_ wide and as many rows tall as fit. With 262136 and an area
      // 1000 pixels wide, pieces are 1000 x 262. A row wider than the limit is split into one-row
      // pieces.
      const std::int32_t columns = std::min(area.width, most_pixels_);
      const std::int32_t rows = std::max(1, most_pixels_ / columns);
      for (std::int32_t y = area.y; y < area.y + area.height; y += rows) {
        for (std::int32_t x = area.x; x < area.x + area.width; x += columns) {
          // The intersection trims the last column and the last row of pieces to the area.
          PutPiece(picture, Intersect({x, y, columns, rows}, area));
        }
      }
    }
    // One round trip, as for shared memory: the frame is on the screen when this returns.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

 private:
  void PutPiece(const Surface& picture, const Rect& piece) {
    const auto row_pixels = static_cast<std::size_t>(piece.width);
    // The buffer is resized for each piece and reused, so its capacity grows to the largest piece.
    buffer_.resize(row_pixels * static_cast<std::size_t>(piece.height));
    for (std::int32_t row = 0; row < piece.height; ++row) {
      // The row's start in the picture, in pixels: (piece.y + row) times the picture's width, plus
      // piece.x.
      const Pixel* from =
          picture.pixels.data() +
          static_cast<std::size_t>(piece.y + row) * static_cast<std::size_t>(picture.width) +
          static_cast<std::size_t>(piece.x);
      std::memcpy(buffer_.data() + static_cast<std::size_t>(row) * row_pixels, from,
                  row_pixels * sizeof(Pixel));
    }
    // The data length is in bytes, and the size of the piece keeps it within the limit computed in
    // the constructor.
    xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_,
                  static_cast<std::uint16_t>(piece.width), static_cast<std::uint16_t>(piece.height),
                  static_cast<std::int16_t>(piece.x), static_cast<std::int16_t>(piece.y), 0, depth_,
                  static_cast<std::uint32_t>(buffer_.size() * sizeof(Pixel)),
                  reinterpret_cast<const std::uint8_t*>(buffer_.data()));
  }

  xcb_connection_t* connection_;
  xcb_window_t window_;
  Rect bounds_;
  std::uint8_t depth_;
  // Pixels per PutImage request, taken from the server's limit in the constructor.
  std::int32_t most_pixels_ = 1;
  std::uint32_t gc_ = 0;
  std::vector<Pixel> buffer_;
};

}  // namespace

std::unique_ptr<FramePresenter> CreateFramePresenter(xcb_connection_t* connection,
                                                     xcb_window_t window, std::int32_t width,
                                                     std::int32_t height) {
  const std::uint8_t depth = PictureDepth(connection, window);
  if (depth == 0) return nullptr;
  // Shared memory is tried first. When it cannot be made, for instance on a server without
  // MIT-SHM, the image-request path is used.
  if (auto shared = qt::ShmPresenter::Create(connection, window, width, height)) {
    return std::make_unique<SharedMemoryPresenter>(std::move(shared));
  }
  return std::make_unique<ImageRequestPresenter>(connection, window, width, height, depth);
}

}  // namespace marulex::hack
