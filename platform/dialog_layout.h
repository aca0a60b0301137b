// A dialog as the program stores it: a table of controls at pixel places, laid out for 96 pixels
// per inch. Also the rules that every backend follows to build a window from such a table, so
// that the two backends cannot disagree: the order the controls are made in (which is the order
// the focus moves in), how a label fits its text, where the dialog goes on the screen, and how
// the table scales with the screen's resolution.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "scene/surface.h"

namespace marulex {

enum class ControlKind { kLabel, kImage, kButton, kRadioButton, kEdit };

// What a click on a button means to the dialog.
enum class ControlAction { kNone, kOk, kCancel };

struct ControlFont {
  const char* face;  // UTF-8
  std::int32_t pixel_height;
  bool shift_jis;  // the font's character set is Shift-JIS rather than ANSI
};

struct DialogControl {
  const char* name;
  ControlKind kind;
  std::int32_t left, top, width, height;
  const char* text;  // UTF-8; an edit field's is filled in at creation
  ControlFont font;
  std::int32_t tab_order;     // -1: not a tab stop
  std::int32_t radio_number;  // 1 to 4 for the radio buttons of the one group, else 0
  std::int32_t max_length;    // what the user may type into an edit field; 0: no limit
  ControlAction action;
};

struct DialogLayout {
  const char* caption;  // UTF-8
  std::int32_t client_width;
  std::int32_t client_height;
  ControlFont font;  // the form's own, for what its controls do not say otherwise
  std::span<const DialogControl> controls;
};

inline constexpr std::int32_t kLayoutDpi = 96;

// Indices into `controls` in the order a backend makes them: first the controls that take no
// focus, in the table's order, then the tab stops by their tab order. A window system that walks
// the children in the order they were made (z-order) thus moves the focus in tab order, and the
// first tab stop is where the focus starts.
std::vector<std::size_t> CreationOrder(std::span<const DialogControl> controls);

// The control's place within the client area for a resolution of `dpi`, the table's own at 96.
// Every edge is scaled and rounded alike, so controls that touch in the table still touch and
// none overlap. A label is one line that grows to fit its text (measured in the same pixels),
// never shrinks.
Rect ControlBox(const DialogControl& control, std::int32_t dpi, std::int32_t text_width = 0,
                std::int32_t text_height = 0);

// The client area's size for `dpi`: 181 x 210 at 96 becomes 272 x 315 at 144.
Rect ClientBox(const DialogLayout& layout, std::int32_t dpi);

// A length of the table (a font's pixel height, say) for `dpi`, rounded to the nearest pixel
// with halves away from zero, as the system's MulDiv does.
std::int32_t ScaleForDpi(std::int32_t length, std::int32_t dpi);

// The font a control is drawn with where the system cannot show it in its own (it has no face of
// that name, or one without the glyphs of the control's text): the form's face and character set,
// at the control's own size.
ControlFont StandInFont(const DialogLayout& layout, const DialogControl& control);

// The top-left corner of a window of `width` x `height` centred in `screen` (rounded toward the
// screen's top left).
Rect CentredIn(const Rect& screen, std::int32_t width, std::int32_t height);

}  // namespace marulex
