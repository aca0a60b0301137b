// Where the pointer rests while a full-screen saver runs on a host that reports the pointer per
// surface: wherever it entered one of the saver's surfaces. Entering is not a movement of the
// user's (the surface appeared under a still pointer, or another surface went), so it sets the
// home; any motion away from home ends the saver, as a key, a button or a touch does.
#pragma once

#include <cstdint>
#include <optional>

namespace marulex {

class PointerHome {
 public:
  // The pointer entered a surface at (x, y), in that surface's coordinates, in any fixed unit.
  void Entered(std::int32_t x, std::int32_t y) { home_ = Point{x, y}; }
  // The pointer left the surface: a motion before the next entry cannot be measured from home.
  void Left() { home_.reset(); }
  // Whether a motion to (x, y) on the surface it entered last moves it away from home.
  bool MovedAway(std::int32_t x, std::int32_t y) const {
    return !home_ || x != home_->x || y != home_->y;
  }

 private:
  struct Point {
    std::int32_t x;
    std::int32_t y;
  };
  std::optional<Point> home_;
};

}  // namespace marulex
