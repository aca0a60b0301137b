#include "wayland/output_play.h"

namespace marulex::wayland {

void OutputPlay::Tick(FrameScreen& screen, std::uint32_t seed) {
  if (!screen.Ready()) return;
  const std::int32_t width = screen.PixelWidth();
  const std::int32_t height = screen.PixelHeight();
  if (width <= 0 || height <= 0) return;
  if (!animation_.SetUpFor(width, height)) {
    animation_.SetUp(width, height, seed);
    const Rect whole = animation_.Picture().Bounds();
    screen.Present(animation_.Picture(), {&whole, 1});
    return;
  }
  const std::span<const Rect> changed = animation_.Tick();
  screen.Present(animation_.Picture(), changed);
}

}  // namespace marulex::wayland
