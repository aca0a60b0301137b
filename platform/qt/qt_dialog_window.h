// The setup dialog as the program holds it: Qt's dialog, and the close signals that end it as its
// close box does while it exists.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/qt/close_signals.h"
#include "platform/qt/setup_dialog.h"

namespace marulex::qt {

class QtPlatform;

class QtDialogWindow final : public SetupDialogWindow {
 public:
  QtDialogWindow(QtPlatform& platform, const DialogLayout& layout, SetupDialogEvents& events);
  ~QtDialogWindow() override;
  QtDialogWindow(const QtDialogWindow&) = delete;
  QtDialogWindow& operator=(const QtDialogWindow&) = delete;

  QWidget* widget() const { return dialog_.widget(); }

  std::int32_t CheckedRadio() const override { return dialog_.CheckedRadio(); }
  void CheckRadio(std::int32_t number) override { dialog_.CheckRadio(number); }
  std::string EditText() const override { return dialog_.EditText(); }
  void SetEditText(const std::string& text) override { dialog_.SetEditText(text); }
  void Show() override { dialog_.Show(); }
  void Close() override { dialog_.Close(); }

 private:
  QtPlatform& platform_;
  QtSetupDialog dialog_;
  CloseSignals signals_;
};

}  // namespace marulex::qt
