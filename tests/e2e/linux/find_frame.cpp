// Finds which frame of the animation a screenshot shows:
//   find-frame SHOT.ppm MODE BALLS FIRST_SEED LAST_SEED MOST_TICKS
// plays the animation at the screenshot's size for each seed from FIRST_SEED to LAST_SEED and
// prints "SEED TICK" for the first frame (after TICK ticks, 1 to MOST_TICKS) that equals the
// screenshot pixel for pixel; exits 1 when none does. The tests then render that frame with
// marulex-render to show that the program's window holds exactly its picture.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scene/animation.h"
#include "scene/atlas.h"
#include "tools/image_files.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: find-frame SHOT.ppm MODE BALLS FIRST_SEED LAST_SEED MOST_TICKS\n");
    return 2;
  }
  const auto shot = marulex::ReadPpm(argv[1]);
  if (!shot) {
    std::fprintf(stderr, "find-frame: cannot read %s\n", argv[1]);
    return 2;
  }
  const auto mode = static_cast<std::int32_t>(std::stol(argv[2]));
  const auto balls = static_cast<std::int32_t>(std::stol(argv[3]));
  const auto first_seed = std::stoul(argv[4]);
  const auto last_seed = std::stoul(argv[5]);
  const auto most_ticks = std::stol(argv[6]);
  const marulex::Surface atlas = marulex::LoadAtlas();
  for (auto seed = first_seed; seed <= last_seed; ++seed) {
    marulex::Animation animation(shot->width, shot->height, mode, balls,
                                 static_cast<std::uint32_t>(seed), atlas);
    for (long tick = 1; tick <= most_ticks; ++tick) {
      animation.Timer1Timer();
      if (animation.Image1().pixels == shot->pixels) {
        std::printf("%lu %ld\n", seed, tick);
        return 0;
      }
    }
  }
  return 1;
}
