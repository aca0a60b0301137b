// The screen-saver password check on Linux, run in a process of its own: the program starts
// itself again under another name, and that process loads the library, looks up the entry and
// calls it. A library that crashes, aborts or exits, in its start-up or in the call, ends only
// that process, which the program takes as a refused password. A library that hangs keeps the
// check waiting, never the program: it waits as its backend says, which keeps the saver going.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <span>

#include "platform/platform.h"

namespace marulex::posix {

// The name the check's process runs under (its argument 0).
inline constexpr char kPasswordCheckProcessName[] = "marulex-password-check";

// True in the check's own process; main() then hands over to RunPasswordCheckProcess.
bool IsPasswordCheckProcess(int argc, char** argv);
// The check's process; never returns.
[[noreturn]] void RunPasswordCheckProcess(int argc, char** argv);

// How the program waits on the check's process: returns once one of `descriptors` has something
// to read (or its other end is gone), or earlier, when the program is ending; the check then
// refuses.
using WaitForReading = std::function<void(std::span<const int> descriptors)>;

// Starts the check's process from `program` (this program's file) and waits, with `wait`, until
// it has looked for `entry` in the library `file_name` (from `folder` first, then by the loader's
// search). nullptr when the library does not load or has no such entry. When the process fails
// before it can say, or cannot be started, the check refuses. The check waits with `wait` too,
// and grants only on the one answer that the process gives once the call has returned nonzero.
std::unique_ptr<PasswordCheck> StartPasswordCheck(const std::filesystem::path& program,
                                                  const std::filesystem::path& folder,
                                                  const char* file_name, const char* entry,
                                                  WaitForReading wait);

}  // namespace marulex::posix
