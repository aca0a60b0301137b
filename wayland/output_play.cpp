/*
 * Drives one output's animation through a FrameScreen: each tick either sets the scene up for a
 * new device-pixel size and shows it whole, or presents only the rectangles that changed.
 */
#include "wayland/output_play.h"

namespace marulex::wayland {

void OutputPlay::Tick(FrameScreen& screen, std::uint32_t seed) {
  if (!screen.Ready()) return;
  const std::int32_t width = screen.PixelWidth();
  const std::int32_t height = screen.PixelHeight();
  if (width <= 0 || height <= 0) return;
  if (!animation_.SetUpFor(width, height)) {
    animation_.SetUp(width, height, seed);
    screen.Show(animation_.Picture());
    const Rect whole = animation_.Picture().Bounds();
    screen.Present({&whole, 1});
    return;
  }
  screen.Present(animation_.Tick());
}

}  // namespace marulex::wayland
