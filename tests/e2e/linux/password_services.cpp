// Test builds of the password services, as "MPR.DLL" and "PASSWORD.CPL". Each call is recorded
// as one line in the file named by MARULEX_TEST_CALLS, with what the X server shows of the cursor
// during the call, and each load of the library as one line in the file named by
// MARULEX_TEST_LOADS. VerifyScreenSavePwd answers with the number in the file named by
// MARULEX_TEST_ANSWER (read at every call; 0 when missing). Instead of a number the file may name
// a fault, which the library then commits as a faulty one would: "segfault", "abort" or "exit"
// in the call, "load-crash" while it is being loaded, "hang" in the call and "load-hang" while it
// is being loaded (each for good). Or it names something the library does on the way, none of
// which may make the check grant:
// - "fork-grant": a child forked in the call returns 1 from it, while the call itself waits for
//   that child and returns 0;
// - "late-fork-grant": the same, but the child returns 1 once the call has returned 0 and the
//   process that made it has ended;
// - "exec-writes": a program that the library starts writes "G" into every socket it was given,
//   and the call records how many that was;
// - "stray-write": the call writes "Goodbye" into every socket of its process;
// - "close-sockets": the call closes every socket of its process, and returns 1;
// - "garbage-grant": the call writes bytes of no meaning into every socket, and returns 1.
// Built with MARULEX_TEST_ENTRY_IS_DATA, the library's VerifyScreenSavePwd is data, not code.
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/linux/cursor_probe.h"

extern char** environ;

namespace {

void Record(const char* variable, const char* line) {
  const char* file = std::getenv(variable);
  if (file == nullptr) return;
  if (std::FILE* out = std::fopen(file, "a")) {
    std::fprintf(out, "%s\n", line);
    std::fclose(out);
  }
}

// The first word of the answer file; "0" when there is none.
std::string Answer() {
  char word[64] = "0";
  if (const char* file = std::getenv("MARULEX_TEST_ANSWER")) {
    if (std::FILE* in = std::fopen(file, "r")) {
      if (std::fscanf(in, "%63s", word) != 1) std::strcpy(word, "0");
      std::fclose(in);
    }
  }
  return word;
}

[[noreturn]] void Commit(const std::string& fault) {
  if (fault == "abort") std::abort();
  if (fault == "exit") std::exit(0);
  if (fault == "hang" || fault == "load-hang") {
    for (;;)
      pause();
  }
  raise(SIGSEGV);
  std::abort();
}

// Does `act(descriptor)` for every socket the process has open.
template <typename Act>
void ForEachSocket(Act&& act) {
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return;
  std::vector<int> sockets;
  while (const dirent* entry = readdir(folder)) {
    char target[64] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    if (readlink(link.c_str(), target, sizeof target - 1) > 0 &&
        std::strncmp(target, "socket:", 7) == 0) {
      sockets.push_back(std::atoi(entry->d_name));
    }
  }
  closedir(folder);
  for (const int socket : sockets)
    act(socket);
}

// What a faulty library does in the call; the value the call then returns.
[[maybe_unused]] std::int32_t Misbehave(const std::string& what) {
  if (what == "fork-grant" || what == "late-fork-grant") {
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
      if (what == "late-fork-grant") {
        while (getppid() == parent)
          usleep(1000);
      }
      return 1;
    }
    if (what == "fork-grant" && child > 0) waitpid(child, nullptr, 0);
    return 0;
  }
  if (what == "exec-writes") {
    const char* script =
        "n=0; for f in /proc/$$/fd/*; do case $(readlink \"$f\") in socket:*) n=$((n+1));"
        " printf G >&\"${f##*/}\";; esac; done 2>/dev/null;"
        " echo \"exec-writes sockets=$n\" >> \"$MARULEX_TEST_CALLS\"";
    char* const arguments[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                               const_cast<char*>(script), nullptr};
    pid_t shell = -1;
    if (posix_spawn(&shell, "/bin/sh", nullptr, nullptr, arguments, environ) == 0) {
      waitpid(shell, nullptr, 0);
    }
    return 0;
  }
  if (what == "stray-write") {
    ForEachSocket([](int socket) { [[maybe_unused]] auto n = write(socket, "Goodbye\n", 8); });
    return 0;
  }
  if (what == "close-sockets") {
    ForEachSocket([](int socket) { close(socket); });
    return 1;
  }
  if (what == "garbage-grant") {
    ForEachSocket([](int socket) { [[maybe_unused]] auto n = write(socket, "\x01\xfe?!", 4); });
    return 1;
  }
  return std::atoi(what.c_str());
}

[[gnu::constructor]] void AtLoad() {
  const std::string answer = Answer();
  Record("MARULEX_TEST_LOADS", ("loaded answer=" + answer).c_str());
  if (answer == "load-crash") Commit("segfault");
  if (answer == "load-hang") Commit("load-hang");
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::uint32_t PwdChangePasswordA(const char* key_name,
                                                                        std::uintptr_t parent,
                                                                        std::uint32_t third,
                                                                        std::uint32_t fourth) {
  char line[256];
  std::snprintf(line, sizeof line, "PwdChangePasswordA %s %ju %u %u", key_name,
                static_cast<std::uintmax_t>(parent), third, fourth);
  Record("MARULEX_TEST_CALLS", line);
  return 0;
}

#ifdef MARULEX_TEST_ENTRY_IS_DATA
// Looked up like the function, but what a call reaches is data: the call crashes.
__attribute__((visibility("default"))) extern const unsigned char VerifyScreenSavePwd[16] = {};
#else
__attribute__((visibility("default"))) std::int32_t VerifyScreenSavePwd(std::uintptr_t window) {
  const std::string answer = Answer();
  char line[256];
  std::snprintf(line, sizeof line, "VerifyScreenSavePwd %ju cursor=%s answer=%s",
                static_cast<std::uintmax_t>(window), marulex::testing::CursorSeen(),
                answer.c_str());
  Record("MARULEX_TEST_CALLS", line);
  if (answer == "segfault" || answer == "abort" || answer == "exit" || answer == "hang") {
    Commit(answer);
  }
  return Misbehave(answer);
}
#endif
}
