#include "platform/x11/shm_present.h"

#include <xcb/shm.h>

#include <algorithm>

#include "platform/x11/xcb_reply.h"

namespace marulex::x11 {

ShmPresenter::ShmPresenter(const SharedPixels& shared, xcb_window_t window, std::uint8_t depth,
                           const Surface& picture)
    : Presenter(shared.Connection(), window, depth, picture),
      segment_(shared.Segment()),
      completion_(static_cast<std::uint8_t>(
          xcb_get_extension_data(connection_, &xcb_shm_id)->first_event + XCB_SHM_COMPLETION)) {}

ShmPresenter::~ShmPresenter() {
  WaitUntilTaken();
}

void ShmPresenter::Put(std::span<const Rect> rectangles) {
  WaitUntilTaken();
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

bool ShmPresenter::Taken() {
  // The server's completion, or an error if the window has gone, answers the put. Older answers
  // and anything else are dropped.
  while (reading_) {
    const auto event = Owned(xcb_poll_for_event(connection_));
    if (!event) break;
    const std::uint8_t type = event->response_type & 0x7F;
    if (event->full_sequence == put_ && (type == completion_ || type == 0)) reading_ = false;
  }
  if (reading_ && xcb_connection_has_error(connection_) != 0) reading_ = false;
  return !reading_;
}

void ShmPresenter::WaitUntilTaken() {
  if (Taken()) return;
  // Not yet: a round trip, answered after the put and its completion, settles it.
  RoundTrip(connection_);
  reading_ = false;
}

}  // namespace marulex::x11
