// The loop that every draw-only front end shares: one animation on each output of a screen, set
// up for the output's size and set up anew, as at a new start, whenever that size changes; a tick
// every 24 ms that is never made up when late; the changed rectangles of each tick presented; a
// picture never composed into while the display may still be reading it; and the screen asked
// for its news (a request to end among them) at least once between two ticks, however late the
// ticks run.
#pragma once

#include <cstdint>
#include <functional>

#include "player/screen.h"
#include "scene/random_source.h"
#include "scene/scene_setting.h"
#include "scene/surface.h"

namespace marulex {

struct PlaySettings {
  SceneSetting scene = kDefaultSceneSetting;
  std::int32_t ball_count = 0;
  // The seed of each set-up.
  std::function<std::uint32_t()> seed = SeedFromClock;
};

struct PlayEnd {
  enum Reason {
    kStopped,     // the screen's Wait() said so
    kCannotShow,  // an output's Show() refused its picture
    kNoMemory,    // a set-up found no memory for a picture of `size`
  } reason = kStopped;
  Size size;
};

// Plays until the screen or an output ends it. `atlas` is the sprites' picture.
PlayEnd Play(Screen& screen, const Surface& atlas, const PlaySettings& settings);

}  // namespace marulex
