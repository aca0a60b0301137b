#include "platform/x11/shm_present.h"

#include <xcb/shm.h>

#include <algorithm>
#include <cstdlib>

#include "platform/x11/picture_depth.h"
#include "platform/x11/shared_pixels.h"

namespace marulex::x11 {

namespace {}  // namespace

std::unique_ptr<ShmPresenter> ShmPresenter::Create(xcb_window_t window, const Surface& picture) {
  const auto* shared = dynamic_cast<const SharedPixels*>(picture.pixels.Memory());
  if (shared == nullptr) return nullptr;
  xcb_connection_t* connection = shared->Connection();
  const std::uint8_t depth = PictureDepth(connection, window);
  if (depth == 0) return nullptr;
  return std::unique_ptr<ShmPresenter>(
      new ShmPresenter(connection, window, picture, shared->Segment(), depth));
}

ShmPresenter::ShmPresenter(xcb_connection_t* connection, xcb_window_t window,
                           const Surface& picture, std::uint32_t segment, std::uint8_t depth)
    : connection_(connection),
      window_(window),
      pixels_(picture.pixels.data()),
      width_(picture.width),
      height_(picture.height),
      segment_(segment),
      depth_(depth),
      completion_(static_cast<std::uint8_t>(
          xcb_get_extension_data(connection, &xcb_shm_id)->first_event + XCB_SHM_COMPLETION)),
      gc_(xcb_generate_id(connection)) {
  const std::uint32_t no_exposures = 0;
  xcb_create_gc(connection, gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
}

ShmPresenter::~ShmPresenter() {
  WaitUntilRead();
  xcb_free_gc(connection_, gc_);
  xcb_flush(connection_);
}

bool ShmPresenter::Shows(const Surface& picture) const {
  return picture.pixels.data() == pixels_ && picture.width == width_ && picture.height == height_;
}

void ShmPresenter::Put(std::span<const Rect> rectangles) {
  WaitUntilRead();
  areas_.clear();
  clip_.clear();
  Rect box;  // around all of them
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  for (const Rect& rectangle : rectangles) {
    const Rect area = Intersect(rectangle, {0, 0, width_, height_});
    if (area.Empty()) continue;
    if (clip_.empty()) box = area;
    box.x = std::min(box.x, area.x);
    box.y = std::min(box.y, area.y);
    right = std::max(right, area.x + area.width);
    bottom = std::max(bottom, area.y + area.height);
    areas_.push_back(area);
    clip_.push_back({static_cast<std::int16_t>(area.x), static_cast<std::int16_t>(area.y),
                     static_cast<std::uint16_t>(area.width),
                     static_cast<std::uint16_t>(area.height)});
  }
  if (clip_.empty()) return;
  box.width = right - box.x;
  box.height = bottom - box.y;
  // The server copies only what the clip list holds; banded, it takes the list as it stands.
  xcb_set_clip_rectangles(
      connection_, AreBanded(areas_) ? XCB_CLIP_ORDERING_YX_BANDED : XCB_CLIP_ORDERING_UNSORTED,
      gc_, 0, 0, static_cast<std::uint32_t>(clip_.size()), clip_.data());
  put_ = xcb_shm_put_image(connection_, window_, gc_, static_cast<std::uint16_t>(width_),
                           static_cast<std::uint16_t>(height_), static_cast<std::uint16_t>(box.x),
                           static_cast<std::uint16_t>(box.y), static_cast<std::uint16_t>(box.width),
                           static_cast<std::uint16_t>(box.height), static_cast<std::int16_t>(box.x),
                           static_cast<std::int16_t>(box.y), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP,
                           /*send_event=*/1, segment_, 0)
             .sequence;
  xcb_flush(connection_);
  reading_ = true;
}

void ShmPresenter::WaitUntilRead() {
  if (!reading_) return;
  reading_ = false;
  // By the next frame the server has long answered: its completion, or an error if the window
  // has gone, waits on the connection. Older answers and anything else are dropped.
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    const std::uint8_t type = event->response_type & 0x7F;
    const bool answered = event->full_sequence == put_ && (type == completion_ || type == 0);
    std::free(event);
    if (answered) return;
  }
  // Not yet (or lost with an error): a round trip, answered after the put, settles it.
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace marulex::x11
