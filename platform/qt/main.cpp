// The Linux program: the command line as the screen-saver protocol reads it, run on Qt.
#include <string>
#include <vector>

#include "platform/posix/password_check.h"
#include "platform/posix/signal_pipe.h"
#include "platform/qt/qt_platform.h"
#include "shell/entry.h"

namespace {

// Before anything else runs, even the libraries' own start-up (Qt's and the others' take most of
// the program's first milliseconds): from here on, a close signal at any moment ends the program
// with 0 or reaches its window. The system runs the executable's pre-initialisers first of all.
void TakeCloseSignals(int, char**, char**) {
  marulex::posix::InstallCloseSignals();
}
[[gnu::section(".preinit_array"), gnu::used]] constexpr auto kTakeCloseSignals = &TakeCloseSignals;

}  // namespace

int main(int argc, char** argv) {
  if (marulex::posix::IsPasswordCheckProcess(argc, argv)) {
    marulex::posix::RunPasswordCheckProcess(argc, argv);
  }
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i)
    arguments.emplace_back(argv[i]);
  marulex::qt::QtPlatform platform(argc > 0 ? argv[0] : "marulex");
  // -1 becomes exit status 255.
  return marulex::RunMarulex(arguments, platform);
}
