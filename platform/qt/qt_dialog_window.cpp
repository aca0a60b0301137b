#include "platform/qt/qt_dialog_window.h"

#include "platform/qt/qt_platform.h"

namespace marulex::qt {

QtDialogWindow::QtDialogWindow(QtPlatform& platform, const DialogLayout& layout,
                               SetupDialogEvents& events)
    : platform_(platform),
      dialog_(layout, events, [this] { platform_.QuitMessageLoop(); }),
      // A close request by signal ends the dialog as its close box does: nothing is written.
      signals_([this] { dialog_.Close(); }) {}

QtDialogWindow::~QtDialogWindow() {
  platform_.DialogGone(dialog_.widget());
}

}  // namespace marulex::qt
