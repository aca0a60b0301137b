// Checks run in a forked child: under a watchdog, so that one that hangs fails its test instead
// of hanging the suite, and, where the test runs as root, as another user.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace marulex::testing {

// A child that has not finished after this long is stuck, not slow.
inline constexpr auto kWatchdog = std::chrono::seconds(60);

// Exit codes of the checks run in a child.
inline constexpr int kAsExpected = 0;
inline constexpr int kWrongResult = 1;
inline constexpr int kCannotDropRoot = 3;
inline constexpr int kNotHere = 4;  // the system cannot show this case

// The user that checks run as when they must not be root: nobody.
inline constexpr uid_t kOtherUser = 65534;
inline constexpr gid_t kOtherGroup = 65534;

// Starts `check` in a forked child, which ends with its result; -1 when none can be forked. Fork
// only from the main thread: a child of another thread inherits memory that the tools that check
// for leaks then count against it.
inline pid_t StartInChild(const std::function<int()>& check) {
  const pid_t child = fork();
  if (child == 0) _exit(check());
  return child;
}

// The exit code of a child from StartInChild, or nullopt when it was still running after the
// watchdog's bound (it is then killed) or died of a signal.
inline std::optional<int> FinishChild(pid_t child) {
  if (child < 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

// Runs `check` in a forked child and returns its exit code, as FinishChild.
inline std::optional<int> RunInChild(const std::function<int()>& check) {
  return FinishChild(StartInChild(check));
}

// `check` as kOtherUser, for StartInChild; kCannotDropRoot when that cannot be.
inline std::function<int()> AsOtherUser(std::function<int()> check) {
  return [check = std::move(check)] {
    if (geteuid() != 0 || setgroups(0, nullptr) != 0 || setgid(kOtherGroup) != 0 ||
        setuid(kOtherUser) != 0) {
      return kCannotDropRoot;
    }
    return check();
  };
}

// Runs `check` in a child as kOtherUser; kCannotDropRoot when the test does not run as root.
inline std::optional<int> RunAsOtherUser(const std::function<int()>& check) {
  if (geteuid() != 0) return kCannotDropRoot;
  return RunInChild(AsOtherUser(check));
}

}  // namespace marulex::testing
