// Finds which frame of the animation a screenshot shows:
//   find-frame SHOT.ppm MODE BALLS FIRST_SEED NOW
// plays the animation at the screenshot's size for each start time (the seed) from NOW down to
// FIRST_SEED, in whole seconds, for as many ticks of 24 ms as fit between that start and NOW,
// and prints "SEED TICK" for the first frame (after TICK ticks) that equals the screenshot pixel
// for pixel; exits 1 when none does. The latest starts come first: they are the likeliest on the
// screen, and the quickest to play. The tests then render that frame with marulex-render to show
// that the program's window holds exactly its picture.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scene/animation.h"
#include "scene/atlas.h"
#include "tools/image_files.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: find-frame SHOT.ppm MODE BALLS FIRST_SEED NOW\n");
    return 2;
  }
  const auto shot = marulex::ReadPpm(argv[1]);
  if (!shot) {
    std::fprintf(stderr, "find-frame: cannot read %s\n", argv[1]);
    return 2;
  }
  const auto mode = static_cast<marulex::SceneSetting>(std::stol(argv[2]));
  const auto balls = static_cast<std::int32_t>(std::stol(argv[3]));
  const long long first_seed = std::stoll(argv[4]);
  const long long now = std::stoll(argv[5]);
  const marulex::Surface atlas = marulex::LoadAtlas();
  for (long long seed = now; seed >= first_seed; --seed) {
    // A start within second `seed` has made at most this many ticks by the end of second `now`.
    const long long most_ticks = (now - seed + 1) * 1000 / 24 + 1;
    marulex::Animation animation(shot->width, shot->height, mode, balls,
                                 static_cast<std::uint32_t>(seed), atlas);
    for (long long tick = 1; tick <= most_ticks; ++tick) {
      animation.Timer1Timer();
      if (animation.Image1().pixels == shot->pixels) {
        std::printf("%lld %lld\n", seed, tick);
        return 0;
      }
    }
  }
  return 1;
}
