/*
 * Holds the state both presenters share and chooses which one to make. Create gives nullptr when
 * PictureDepth rejects the window. It gives a shared-memory presenter when the picture's memory is
 * a SharedPixels, and an image-request presenter otherwise.
 */
#include "platform/x11/presenter.h"

#include "platform/x11/image_present.h"
#include "platform/x11/picture_depth.h"
#include "platform/x11/shared_pixels.h"
#include "platform/x11/shm_present.h"

namespace marulex::x11 {

Presenter::Presenter(xcb_connection_t* connection, xcb_window_t window, std::uint8_t depth,
                     const Surface& picture)
    : connection_(connection),
      window_(window),
      depth_(depth),
      gc_(xcb_generate_id(connection)),
      pixels_(picture.pixels.data()),
      width_(picture.width),
      height_(picture.height) {
  const std::uint32_t no_exposures = 0;
  // With graphics exposures off, requests drawn with this context produce no exposure events on
  // the connection.
  xcb_create_gc(connection, gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
}

Presenter::~Presenter() {
  xcb_free_gc(connection_, gc_);
  // The free is only queued until it is flushed.
  xcb_flush(connection_);
}

bool Presenter::Shared(const Surface& picture) {
  return dynamic_cast<const SharedPixels*>(picture.pixels.Memory()) != nullptr;
}

std::unique_ptr<Presenter> Presenter::Create(xcb_connection_t* connection, xcb_window_t window,
                                             const Surface& picture) {
  const std::uint8_t depth = PictureDepth(connection, window);
  if (depth == 0) return nullptr;
  if (const auto* shared = dynamic_cast<const SharedPixels*>(picture.pixels.Memory())) {
    // This presenter uses the segment's own connection, not the `connection` passed in.
    return std::make_unique<ShmPresenter>(*shared, window, depth, picture);
  }
  return std::make_unique<ImagePresenter>(connection, window, depth, picture);
}

}  // namespace marulex::x11
