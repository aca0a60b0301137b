#include "platform/x11/presenter.h"

#include "platform/x11/image_present.h"
#include "platform/x11/picture_depth.h"
#include "platform/x11/shared_pixels.h"
#include "platform/x11/shm_present.h"

namespace marulex::x11 {

bool Presenter::Shared(const Surface& picture) {
  return dynamic_cast<const SharedPixels*>(picture.pixels.Memory()) != nullptr;
}

std::unique_ptr<Presenter> Presenter::Create(xcb_connection_t* connection, xcb_window_t window,
                                             const Surface& picture) {
  const std::uint8_t depth = PictureDepth(connection, window);
  if (depth == 0) return nullptr;
  if (const auto* shared = dynamic_cast<const SharedPixels*>(picture.pixels.Memory())) {
    return std::make_unique<ShmPresenter>(*shared, window, picture, depth);
  }
  return std::make_unique<ImagePresenter>(connection, window, picture, depth);
}

}  // namespace marulex::x11
