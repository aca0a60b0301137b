// The scene setting: which scene plays. The settings file keeps it as a digit, the hack's command
// line and XScreenSaver's settings page name it, the setup dialog shows it as a radio button; the
// facts of each value are written here once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "scene/scene_state.h"

namespace marulex {

enum class SceneSetting : std::int32_t {
  kRandom = 1,  // a new pick among the three at every start
  kBoundBalls = 2,
  kCorinth = 3,
  kTurnBalls = 4,
};
// Any other value, which a settings file can hold (-49 to 207), plays no scene: a black window.

struct SceneSettingFacts {
  SceneSetting setting;
  const char* name;        // on command lines and in XScreenSaver's settings page: "bound-balls"
  const char* label;       // the setup dialog's radio button: "BOUND BALLS"
  const char* menu_label;  // XScreenSaver's settings page: "Bound balls"
  SceneKindValue scene;    // what plays; kNoScene for a random pick, which is drawn at set-up
};

inline constexpr std::array<SceneSettingFacts, 4> kSceneSettings = {{
    {SceneSetting::kRandom, "random", "RANDOM", "A random scene at each start", kNoScene},
    {SceneSetting::kBoundBalls, "bound-balls", "BOUND BALLS", "Bound balls", kBoundBalls},
    {SceneSetting::kCorinth, "corinth", "CORINTH", "Corinth", kCorinth},
    {SceneSetting::kTurnBalls, "turn-balls", "TURN BALLS", "Turn balls", kTurnBalls},
}};

inline constexpr SceneSetting kDefaultSceneSetting = SceneSetting::kRandom;

// The facts of `setting`, or nullopt for a value that names no scene setting.
constexpr std::optional<SceneSettingFacts> FactsOf(SceneSetting setting) {
  for (const SceneSettingFacts& facts : kSceneSettings) {
    if (facts.setting == setting) return facts;
  }
  return std::nullopt;
}

// The setting whose number is `number` (as a radio button's), or nullopt.
constexpr std::optional<SceneSetting> SceneSettingNumbered(std::int32_t number) {
  const auto setting = static_cast<SceneSetting>(number);
  if (!FactsOf(setting)) return std::nullopt;
  return setting;
}

// The settings file keeps the setting as one character: its number in a decimal digit, '1' to
// '4'. Read back, any byte is a setting: 0x00 gives -48.
constexpr std::int32_t kSceneDigitZero = '0';
constexpr std::uint8_t DigitOf(SceneSetting setting) {
  return static_cast<std::uint8_t>(kSceneDigitZero + static_cast<std::int32_t>(setting));
}
constexpr SceneSetting SceneSettingOfDigit(std::int32_t byte) {
  return static_cast<SceneSetting>(byte - kSceneDigitZero);
}

}  // namespace marulex
