// The animation of one output: set up for the size its surface has in device pixels, set up anew
// (as at a new start) when that size changes, one tick every 24 ms, and only what changed shown.
// FrameScreen is all it asks of the surface.
#pragma once

#include <cstdint>
#include <span>

#include "scene/surface.h"
#include "shell/hack_animation.h"

namespace marulex::wayland {

class FrameScreen {
 public:
  virtual ~FrameScreen() = default;
  // The size to play at in device pixels; 0 x 0 until the compositor has said where it shows.
  virtual std::int32_t PixelWidth() const = 0;
  virtual std::int32_t PixelHeight() const = 0;
  // Whether a frame may be composed and shown now. A tick that finds the screen not ready is
  // skipped, not made up later.
  virtual bool Ready() const = 0;
  // Shows `picture` from now on, in place of the one before; it stays in place until the next
  // Show(). The next Present() shows the whole of it.
  virtual void Show(const Surface& picture) = 0;
  // Shows these rectangles of the picture, which changed since the last Present().
  virtual void Present(std::span<const Rect> changed) = 0;
};

class OutputPlay {
 public:
  // `atlas` must outlive the play.
  OutputPlay(const Surface& atlas, std::int32_t mode_setting, std::int32_t ball_count)
      : animation_(atlas, mode_setting, ball_count) {}

  // One tick of the timer on `screen`. A new size sets the scene up, seeded with `seed`, and
  // shows its black start; otherwise the scene plays a tick. Throws std::bad_alloc when the
  // picture does not fit in memory.
  void Tick(FrameScreen& screen, std::uint32_t seed);

 private:
  HackAnimation animation_;
};

}  // namespace marulex::wayland
