#include "player/player.h"

#include <algorithm>
#include <list>
#include <new>
#include <optional>
#include <stdexcept>

#include "player/sized_animation.h"
#include "scene/animation.h"

namespace marulex {

namespace {

constexpr auto kTick = std::chrono::milliseconds(Animation::kTickMilliseconds);

// One output and the animation it shows.
struct Stage {
  Stage(Output& shown_on, const Surface& atlas, const PlaySettings& settings)
      : output(shown_on), animation(atlas, settings.scene, settings.ball_count) {}
  // The picture goes with the stage: an output that is still there lets go of it first.
  ~Stage() {
    if (!output_gone) output.Release();
  }
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  Output& output;
  bool output_gone = false;
  SizedAnimation animation;
  // A tick came that this output has not had yet: it waits for the display to take the last
  // frame, until the next tick comes (which it does not add to).
  bool owed = false;
};

// The stages follow the screen's outputs: new ones are added, those that left go (without a
// call to their output, which is gone).
void Follow(std::span<Output* const> outputs, std::list<Stage>& stages, const Surface& atlas,
            const PlaySettings& settings) {
  stages.remove_if([&](Stage& stage) {
    stage.output_gone = std::find(outputs.begin(), outputs.end(), &stage.output) == outputs.end();
    return stage.output_gone;
  });
  for (Output* output : outputs) {
    const bool known = std::any_of(stages.begin(), stages.end(),
                                   [&](const Stage& stage) { return &stage.output == output; });
    if (!known) stages.emplace_back(*output, atlas, settings);
  }
}

// Sets the stage up for its output's size, once the display has let go of the old picture.
// Returns how the play ends when it cannot go on.
std::optional<PlayEnd> SetUp(Stage& stage, Size size, const PlaySettings& settings) {
  Output& output = stage.output;
  output.Release();
  try {
    stage.animation.SetUp(size, settings.seed(), [&](std::int32_t width, std::int32_t height) {
      return output.PictureMemory(width, height);
    });
  } catch (const std::bad_alloc&) {
    return PlayEnd{PlayEnd::kNoMemory, size};
  } catch (const std::length_error&) {
    // More pixels than a vector can hold: not enough memory either.
    return PlayEnd{PlayEnd::kNoMemory, size};
  }
  if (!output.Show(stage.animation.Picture())) return PlayEnd{PlayEnd::kCannotShow, size};
  // The first frame of a set-up, new everywhere, goes out at once.
  stage.owed = true;
  return std::nullopt;
}

}  // namespace

PlayEnd Play(Screen& screen, const Surface& atlas, const PlaySettings& settings) {
  std::list<Stage> stages;
  PlayClock::time_point next_tick = screen.Now();
  for (;;) {
    // Once a round, and so at least once between two ticks: a late tick waits for nothing, but
    // still looks at what came.
    if (!screen.Wait(next_tick)) return PlayEnd{};
    Follow(screen.Outputs(), stages, atlas, settings);
    const PlayClock::time_point now = screen.Now();
    const bool tick = now >= next_tick;
    if (tick) {
      // Late ticks are not made up.
      next_tick += kTick;
      if (next_tick <= now) next_tick = now + kTick;
    }
    for (Stage& stage : stages) {
      stage.owed |= tick;
      const Size size = stage.output.PlaySize();
      if (!stage.animation.SetUpFor(size)) {
        if (!stage.output.Ready()) continue;
        if (const std::optional<PlayEnd> end = SetUp(stage, size, settings)) return *end;
      }
      if (stage.owed && stage.output.Ready()) {
        stage.owed = false;
        stage.output.Present(stage.animation.Tick());
      }
    }
  }
}

}  // namespace marulex
