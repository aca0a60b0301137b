// The setup dialog's stored layout: every control with its place and size in pixels within the
// client area (laid out for 96 pixels per inch), its text and font, in the order the form creates
// them. Both backends build the dialog from this table.
#pragma once

#include <array>

#include "platform/dialog_layout.h"
#include "scene/scene_setting.h"

namespace marulex {

inline constexpr ControlFont kFormFont = {"MS Sans Serif", 12, false};

// Each scene setting's radio button carries the setting's label and its number.
constexpr std::int32_t SceneRadio(SceneSetting setting) {
  return static_cast<std::int32_t>(setting);
}
inline constexpr const char* kRandomLabel = FactsOf(SceneSetting::kRandom)->label;
inline constexpr const char* kBoundBallsLabel = FactsOf(SceneSetting::kBoundBalls)->label;
inline constexpr const char* kCorinthLabel = FactsOf(SceneSetting::kCorinth)->label;
inline constexpr const char* kTurnBallsLabel = FactsOf(SceneSetting::kTurnBalls)->label;
inline constexpr std::int32_t kRandomRadio = SceneRadio(SceneSetting::kRandom);
inline constexpr std::int32_t kBoundBallsRadio = SceneRadio(SceneSetting::kBoundBalls);
inline constexpr std::int32_t kCorinthRadio = SceneRadio(SceneSetting::kCorinth);
inline constexpr std::int32_t kTurnBallsRadio = SceneRadio(SceneSetting::kTurnBalls);

// clang-format off
inline constexpr std::array<DialogControl, 11> kOptDialogControls = {{
  // name          kind                      left top width height text         font                        tab           radio max action
  {"Label1",       ControlKind::kLabel,       55,  16,  57, 20, "Marulex",        {"MS Sans Serif", 16, false}, -1,                0, 0, ControlAction::kNone},
  {"Image1",       ControlKind::kImage,       16,   8,  33, 33, "",               kFormFont,                    -1,                0, 0, ControlAction::kNone},
  {"Label2",       ControlKind::kLabel,       56,  40,  50, 13, "Version 1.0",    {"MS Sans Serif", 12, false}, -1,                0, 0, ControlAction::kNone},
  {"Label3",       ControlKind::kLabel,       24, 144,  26, 13, "BALL",           kFormFont,                    -1,                0, 0, ControlAction::kNone},
  {"Button1",      ControlKind::kButton,      16, 176,  73, 25, "OK",             {"ＭＳ Ｐゴシック", 12, true}, 0,                0, 0, ControlAction::kOk},
  {"RadioButton1", ControlKind::kRadioButton, 16,  64, 113, 17, kRandomLabel,     kFormFont,                     1,     kRandomRadio, 0, ControlAction::kNone},
  {"RadioButton2", ControlKind::kRadioButton, 16,  80, 113, 17, kBoundBallsLabel, kFormFont,                     2, kBoundBallsRadio, 0, ControlAction::kNone},
  {"RadioButton3", ControlKind::kRadioButton, 16,  96, 113, 17, kCorinthLabel,    kFormFont,                     3,    kCorinthRadio, 0, ControlAction::kNone},
  {"Button2",      ControlKind::kButton,      96, 176,  65, 25, "CANCEL",         kFormFont,                     4,                0, 0, ControlAction::kCancel},
  {"RadioButton4", ControlKind::kRadioButton, 16, 112, 113, 17, kTurnBallsLabel,  kFormFont,                     5,  kTurnBallsRadio, 0, ControlAction::kNone},
  {"Edit1",        ControlKind::kEdit,        56, 140,  49, 21, "",               kFormFont,                     6,                0, 4, ControlAction::kNone},
}};
// clang-format on

inline constexpr DialogLayout kOptDialogLayout = {"Setup", 181, 210, kFormFont, kOptDialogControls};

}  // namespace marulex
