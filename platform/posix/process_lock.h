// The named mutex on Linux: an exclusive flock on a file named after the mutex and the X display,
// in a folder that only the user can write. The kernel drops the lock with the process, however
// it ends.
#pragma once

#include <filesystem>
#include <string>

namespace marulex::posix {

enum class LockOutcome {
  kTaken,          // this process holds it now
  kHeldElsewhere,  // another process holds it
  kUnavailable,    // it cannot be made here (no fit folder, something else at its place)
};

struct ProcessLock {
  LockOutcome outcome = LockOutcome::kUnavailable;
  int fd = -1;  // holds the lock while open (kTaken only)
};

// The lock `name` of this user on the X display `display` ($DISPLAY; nullptr or empty for
// none), taken without waiting.
ProcessLock TakeProcessLock(const char* name, const char* display);

// The lock file's name: one per X display, since each display is a session of its own, but one
// for all screens of a display ("Pevrand" on ":0.1" gives "Pevrand@:0"). The mutex's own name
// when there is no display.
std::string LockFileName(const char* name, const char* display);

// The folder for the locks: $XDG_RUNTIME_DIR when it is set and private; otherwise "marulex" in
// the user's state folder ($XDG_STATE_HOME, or ~/.local/state), made with mode 0700 when missing.
// Private means a folder of the user's own that no one else may write, so that no other user can
// take a lock there first or plant anything in it; never a shared temporary folder. Empty when no
// such folder is to be had.
std::filesystem::path LockFolder();

// Takes the lock file `file_name` in `folder` without waiting. The folder must be private (as
// above); the file is opened without following a link and must be a regular file of the user's.
ProcessLock TakeLockIn(const std::filesystem::path& folder, const std::string& file_name);

}  // namespace marulex::posix
