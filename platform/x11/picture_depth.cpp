/*
 * Checks that a window takes the picture's pixels unchanged. Three things must all hold: the
 * server orders image bytes least significant first, the window's visual at its depth has red,
 * green and blue masks 0xFF0000, 0xFF00 and 0xFF, and the pixmap format for that depth stores 32
 * bits per pixel. The result is the window's depth in that case and 0 in every other case.
 */
#include "platform/x11/picture_depth.h"

#include <algorithm>

#include "platform/x11/xcb_reply.h"

namespace marulex::x11 {

std::uint8_t PictureDepth(xcb_connection_t* connection, xcb_window_t window) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return 0;
  const auto attributes = Owned(xcb_get_window_attributes_reply(
      connection, xcb_get_window_attributes(connection, window), nullptr));
  const auto geometry =
      Owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
  // If either query fails, for example because the window no longer exists, the result is 0.
  if (!attributes || !geometry) return 0;
  const std::uint8_t depth = geometry->depth;
  bool rgb = false;
  // The window's visual is looked for in every screen's depths that equal the window's depth.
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
  const xcb_format_t* formats = xcb_setup_pixmap_formats(setup);
  // Without a 32-bit format the server would pack each pixel into fewer bits than a Pixel takes.
  const bool words = std::any_of(formats, formats + xcb_setup_pixmap_formats_length(setup),
                                 [&](const xcb_format_t& format) {
                                   return format.depth == depth && format.bits_per_pixel == 32;
                                 });
  return rgb && words ? depth : 0;
}

}  // namespace marulex::x11
