/*
 * Layout arithmetic shared by the dialog backends. It orders controls for creation and scales
 * table pixels from 96 dpi to the screen's resolution, rounding halves away from zero. Control and
 * client rectangles are then derived from the scaled edges.
 */
#include "platform/dialog_layout.h"

#include <algorithm>

namespace marulex {

std::vector<std::size_t> CreationOrder(std::span<const DialogControl> controls) {
  std::vector<std::size_t> order(controls.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  // stable_sort keeps table order among equal keys. Every control that is not a tab stop has -1,
  // so those come first, still in table order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return controls[a].tab_order < controls[b].tab_order;
  });
  return order;
}

std::int32_t ScaleForDpi(std::int32_t length, std::int32_t dpi) {
  // Widened to 64 bits so that length times dpi cannot overflow before the division.
  const std::int64_t scaled = std::int64_t{length} * dpi;
  const std::int64_t half = kLayoutDpi / 2;
  // Adding or subtracting half rounds halves away from zero: 5 at 144 dpi is 720, plus 48 is 768,
  // and 768 / 96 gives 8; -5 gives -8.
  return static_cast<std::int32_t>(scaled >= 0 ? (scaled + half) / kLayoutDpi
                                               : (scaled - half) / kLayoutDpi);
}

Rect ControlBox(const DialogControl& control, std::int32_t dpi, std::int32_t text_width,
                std::int32_t text_height) {
  const std::int32_t left = ScaleForDpi(control.left, dpi);
  const std::int32_t top = ScaleForDpi(control.top, dpi);
  // The width is the scaled right edge minus the scaled left edge, so edges shared in the table
  // stay shared. For example, left 5 and width 5 at 144 dpi give left 8, right 15 and width 7.
  Rect box{left, top, ScaleForDpi(control.left + control.width, dpi) - left,
           ScaleForDpi(control.top + control.height, dpi) - top};
  if (control.kind == ControlKind::kLabel) {
    box.width = std::max(box.width, text_width);
    box.height = std::max(box.height, text_height);
  }
  return box;
}

Rect ClientBox(const DialogLayout& layout, std::int32_t dpi) {
  return {0, 0, ScaleForDpi(layout.client_width, dpi), ScaleForDpi(layout.client_height, dpi)};
}

ControlFont StandInFont(const DialogLayout& layout, const DialogControl& control) {
  return {layout.font.face, control.font.pixel_height, layout.font.shift_jis};
}

Rect CentredIn(const Rect& screen, std::int32_t width, std::int32_t height) {
  // Integer division of the spare space: a spare of 101 pixels puts 50 before the window.
  return {screen.x + (screen.width - width) / 2, screen.y + (screen.height - height) / 2, width,
          height};
}

}  // namespace marulex
