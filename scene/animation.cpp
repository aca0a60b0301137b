/*
 * Builds the canvas, seeds the random source and runs Shoki. Shoki blackens Image1, clears ball
 * and flash state, picks the scene kind and calls that scene's set-up. Each Timer1Timer runs the
 * chosen scene's tick and then ends the canvas frame, so Changed() holds that tick's rectangles.
 * ck rejects cells outside the corinth board before asking the scene code.
 */
#include "scene/animation.h"

#include "scene/scenes.h"

namespace marulex {

Animation::Animation(std::int32_t width, std::int32_t height, SceneSetting mode_setting,
                     std::int32_t ball_count, std::uint32_t seed, const Surface& atlas,
                     Composition composition, std::unique_ptr<PixelMemory> image1_memory)
    : ModeSetting(mode_setting),
      BallCount(ball_count),
      random_(seed),
      canvas_(width, height, atlas, composition, std::move(image1_memory)) {
  Shoki();
}

void Animation::Shoki() {
  canvas_.FillImage1Black();
  // Only the first kCorinthSlots ball states are cleared here.
  for (std::size_t i = 0; i < static_cast<std::size_t>(kCorinthSlots); ++i)
    state_.Balls.BallState[i] = 0;
  state_.Flashes.FlashState.fill(0);

  if (ModeSetting == SceneSetting::kRandom) {
    // The draw's remainder by 3 picks one of three kinds; a draw of 10 gives kind value 1.
    state_.SceneKind = static_cast<SceneKindValue>(random_.Draw() % 3);
  } else if (const std::optional<SceneSettingFacts> facts = FactsOf(ModeSetting)) {
    state_.SceneKind = facts->scene;
  } else {
    state_.SceneKind = kNoScene;  // no scene: the window stays black
  }

  switch (state_.SceneKind) {
    case kBoundBalls:
      SetUpBoundBalls(state_, random_, canvas_, BallCount);
      break;
    case kCorinth:
      SetUpCorinth(state_, random_, canvas_);
      break;
    case kTurnBalls:
      SetUpTurnBalls(state_, random_, canvas_, BallCount);
      break;
    case kNoScene:
      break;
  }
}

void Animation::Timer1Timer() {
  switch (state_.SceneKind) {
    case kBoundBalls:
      TickBoundBalls(state_, canvas_);
      break;
    case kCorinth:
      TickCorinth(state_, canvas_);
      break;
    case kTurnBalls:
      TickTurnBalls(state_, random_, canvas_);
      break;
    case kNoScene:
      canvas_.BeginFrame(0, 0);
      break;  // nothing moves: nothing changes
  }
  canvas_.EndFrame();
}

bool Animation::ck(std::int32_t x, std::int32_t y) const {
  // Any cell may be asked about; only the board and its extra row can hold a ball.
  if (state_.SceneKind != kCorinth || x < 0 || x >= state_.GridCols || y < 0 ||
      y > state_.GridRows) {
    return false;
  }
  return marulex::ck(state_, x, y);
}

}  // namespace marulex
