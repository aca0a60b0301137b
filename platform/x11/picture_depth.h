// Whether an X window takes the picture's pixels as they are.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>

namespace marulex::x11 {

// The window's depth when its pixels are 32-bit 0x00RRGGBB words in this machine's byte order,
// which is the picture's layout; 0 otherwise, or when the window cannot be looked at.
std::uint8_t PictureDepth(xcb_connection_t* connection, xcb_window_t window);

}  // namespace marulex::x11
