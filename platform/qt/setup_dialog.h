// The setup dialog on Qt: a fixed-size window with the controls of the dialog's layout table.
#pragma once

#include <QLineEdit>
#include <QRadioButton>
#include <QValidator>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

#include "platform/dialog_layout.h"
#include "platform/platform.h"
#include "platform/qt/close_signals.h"

namespace marulex::qt {

// The count field's length limit as the user meets it: typing or pasting cannot make the text
// longer than the limit, but text the program put there may be longer, and the user may still
// shorten it.
class LengthLimit final : public QValidator {
 public:
  explicit LengthLimit(int limit) : limit_(limit) {}
  // The field's current text, which is accepted whatever its length.
  void SetCurrent(const QString& text) { current_ = text; }
  State validate(QString& input, int& position) const override;

 private:
  int limit_;
  QString current_;
};

class DialogWidget;
class QtPlatform;

// The setup dialog as the program holds it. Whenever it closes (buttons, close box, close
// signals, which end it as its close box does while it exists) the main window is gone and the
// message loop ends.
class QtSetupDialog final : public SetupDialogWindow {
 public:
  QtSetupDialog(QtPlatform& platform, const DialogLayout& layout, SetupDialogEvents& events);
  ~QtSetupDialog() override;
  QtSetupDialog(const QtSetupDialog&) = delete;
  QtSetupDialog& operator=(const QtSetupDialog&) = delete;

  QWidget* widget() const;

  std::int32_t CheckedRadio() const override;
  void CheckRadio(std::int32_t number) override;
  std::string EditText() const override;
  void SetEditText(const std::string& text) override;
  void Show() override;
  void Close() override;

 private:
  // A control of the layout's kind, child of `form`; radio buttons and the edit field are kept.
  QWidget* MakeControl(const DialogControl& control, QWidget& form);

  QtPlatform& platform_;
  std::unique_ptr<DialogWidget> widget_;
  std::vector<std::pair<std::int32_t, QRadioButton*>> radios_;  // with their numbers
  QLineEdit* edit_ = nullptr;
  LengthLimit* limit_ = nullptr;
  CloseSignals signals_;
};

}  // namespace marulex::qt
