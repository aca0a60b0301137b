#include "shell/opt_dialog.h"

#include "settings/count_text.h"
#include "settings/settings_file.h"
#include "shell/opt_dialog_layout.h"

namespace marulex {

TOptDialog::TOptDialog(Application& application)
    : application_(application),
      platform_(application.platform()),
      window_(platform_.CreateSetupDialog(kOptDialogLayout, *this)) {
  application_.Dispatch([&] { FormCreate(); });
  window_->Show();
}

void TOptDialog::FormCreate() {
  SettingsPath = ChooseSettingsPlace(platform_.ExecutablePath(), platform_.UserConfigFolder());
  CheckScene(kDefaultSceneSetting);
  const std::optional<StoredSettings> stored = ReadSettingsFile(SettingsPath.read);
  if (!stored) {
    window_->SetEditText(IntToText(kDefaultBallCount));
    return;
  }
  window_->SetEditText(IntToText(stored->BallCount()));
  // A setting that names no scene leaves the default checked.
  if (FactsOf(stored->ModeSetting())) CheckScene(stored->ModeSetting());
}

void TOptDialog::CheckScene(SceneSetting scene) {
  window_->CheckRadio(SceneRadio(scene));
}

void TOptDialog::Button1Click() {
  const std::optional<std::int32_t> count = CountTextToInt(window_->EditText());
  if (!count) {
    platform_.ShowMessage(kNotIntegerMessage, kDialogMessageCaption);
    return;
  }
  if (*count < 1) {
    platform_.ShowMessage(kBelowOneMessage, kDialogMessageCaption);
    return;
  }
  // With no radio button checked, the last one counts.
  const SceneSetting scene =
      SceneSettingNumbered(window_->CheckedRadio()).value_or(SceneSetting::kTurnBalls);
  const WriteOutcome outcome = WriteSettingsFile(SettingsPath, scene, *count);
  if (!outcome.ok) {
    // The old file is untouched and the dialog keeps what the user chose, to try again. The box
    // names the file, so that the user sees where the settings go.
    const std::u8string where = SettingsPath.write.u8string();
    platform_.ShowError("The settings could not be saved to " +
                            std::string(where.begin(), where.end()) + ": " + outcome.reason + ".",
                        kDialogMessageCaption);
    return;
  }
  window_->Close();
}

void TOptDialog::Button2Click() {
  window_->Close();
}

void TOptDialog::ButtonClicked(std::size_t control) {
  if (control >= kOptDialogControls.size()) return;
  switch (kOptDialogControls[control].action) {
    case ControlAction::kOk:
      application_.Dispatch([&] { Button1Click(); });
      break;
    case ControlAction::kCancel:
      application_.Dispatch([&] { Button2Click(); });
      break;
    case ControlAction::kNone:
      break;
  }
}

}  // namespace marulex
