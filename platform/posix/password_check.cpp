#include "platform/posix/password_check.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/posix/system_library.h"

extern char** environ;

namespace marulex::posix {

namespace {

// The one descriptor that the check's process talks through, a socket: it says how the loading
// went, takes the window to check for, and gives its answer.
constexpr int kTalkFd = 3;

// What the check's process says, one byte each.
constexpr char kReady = 'R';      // the entry is found; the window next, please
constexpr char kNoLibrary = 'L';  // the library does not load
constexpr char kNoEntry = 'E';    // the library has no such entry
constexpr char kGranted = 'G';    // the check returned nonzero
constexpr char kRefused = 'N';    // the check returned 0

// MSG_NOSIGNAL: a process that is gone makes the send fail, not end this program by SIGPIPE.
bool Send(int fd, const void* bytes, std::size_t size) {
  const auto* at = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t sent = ::send(fd, at, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    at += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool Receive(int fd, void* bytes, std::size_t size) {
  auto* at = static_cast<char*>(bytes);
  while (size > 0) {
    const ssize_t got = ::recv(fd, at, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// The byte said, or 0 when the process ended (or failed) without saying one.
char Said(int fd) {
  char byte = 0;
  return Receive(fd, &byte, 1) ? byte : 0;
}

// The process's status once it has ended; -1 when there is none to be had.
int WaitFor(pid_t process) {
  int status = 0;
  while (::waitpid(process, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// A check whose process failed before it could answer, or could not be started.
class RefusingCheck final : public PasswordCheck {
 public:
  bool Verify(WindowHandle) override { return false; }
};

class ProcessCheck final : public PasswordCheck {
 public:
  ProcessCheck(pid_t process, int talk) : process_(process), talk_(talk) {}
  ~ProcessCheck() override {
    // Never asked: the closed socket tells the process to end.
    ::close(talk_);
    if (process_ > 0) WaitFor(process_);
  }
  ProcessCheck(const ProcessCheck&) = delete;
  ProcessCheck& operator=(const ProcessCheck&) = delete;

  bool Verify(WindowHandle window) override {
    if (process_ <= 0) return false;  // asked once already
    const std::uint64_t id = window;
    const char answer = Send(talk_, &id, sizeof id) ? Said(talk_) : 0;
    const int status = WaitFor(process_);
    process_ = -1;
    // Only the answer that the process gave once the check had returned counts, and only if the
    // process then ended as it does: a crash, an abort or an exit inside the library gives
    // none.
    return answer == kGranted && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t process_;
  int talk_;
};

// Starts `program` as the check's process with `child_end` as its descriptor kTalkFd; 0 or the
// error.
int Spawn(const char* program, char* const* arguments, int child_end, pid_t& process) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // A copy at kTalkFd, which stays open in the new program; the original is closed on exec.
  posix_spawn_file_actions_adddup2(&actions, child_end, kTalkFd);
  // The close signals and SIGPIPE as a process starts with them, whatever this one does.
  sigset_t none;
  sigset_t defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
    sigaddset(&defaults, signal_number);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int error = ::posix_spawn(&process, program, &actions, &attributes, arguments, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

}  // namespace

bool IsPasswordCheckProcess(int argc, char** argv) {
  return argc >= 1 && std::strcmp(argv[0], kPasswordCheckProcessName) == 0;
}

void RunPasswordCheckProcess(int argc, char** argv) {
  // The arguments: the program's folder, the library's file name, the entry, the program's pid.
  if (argc != 5) ::_exit(2);
  // The check's window goes with the saver, should the saver end first.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (std::to_string(::getppid()) != argv[4]) ::_exit(1);
  const std::unique_ptr<SystemLibrary> library = LoadSharedLibrary(argv[1], argv[2]);
  if (!library) {
    Send(kTalkFd, &kNoLibrary, 1);
    ::_exit(0);
  }
  const SystemEntry entry = library->Entry(argv[3]);
  if (!entry) {
    Send(kTalkFd, &kNoEntry, 1);
    ::_exit(0);
  }
  std::uint64_t window = 0;
  if (!Send(kTalkFd, &kReady, 1) || !Receive(kTalkFd, &window, sizeof window)) ::_exit(0);
  const auto verify = reinterpret_cast<VerifyScreenSavePwdFunction>(entry);
  const bool granted = verify(static_cast<std::uintptr_t>(window)) != 0;
  Send(kTalkFd, granted ? &kGranted : &kRefused, 1);
  // At once: nothing the library would do at the end matters any more.
  ::_exit(0);
}

std::unique_ptr<PasswordCheck> StartPasswordCheck(const std::filesystem::path& program,
                                                  const std::filesystem::path& folder,
                                                  const char* file_name, const char* entry) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    std::perror("marulex: the password check cannot start");
    return std::make_unique<RefusingCheck>();
  }
  std::string folder_name = folder.string();
  std::string library_name = file_name;
  std::string entry_name = entry;
  std::string parent = std::to_string(::getpid());
  std::string own_name = kPasswordCheckProcessName;
  char* const arguments[] = {own_name.data(),   folder_name.data(), library_name.data(),
                             entry_name.data(), parent.data(),      nullptr};
  // Above kTalkFd, so that the new program always gets a copy of its own.
  const int child_end = ::fcntl(ends[1], F_DUPFD_CLOEXEC, kTalkFd + 1);
  ::close(ends[1]);
  pid_t process = -1;
  int error = child_end < 0 ? errno : 0;
  // This very program, even if its file was replaced or removed meanwhile; its name where the
  // system has no /proc.
  if (error == 0) error = Spawn("/proc/self/exe", arguments, child_end, process);
  if (error != 0 && child_end >= 0) error = Spawn(program.c_str(), arguments, child_end, process);
  if (child_end >= 0) ::close(child_end);
  if (error != 0) {
    std::fprintf(stderr, "marulex: the password check cannot start: %s\n", std::strerror(error));
    ::close(ends[0]);
    return std::make_unique<RefusingCheck>();
  }
  const char said = Said(ends[0]);
  if (said == kReady) return std::make_unique<ProcessCheck>(process, ends[0]);
  ::close(ends[0]);
  WaitFor(process);
  if (said == kNoLibrary || said == kNoEntry) return nullptr;
  // It ended before it could say: the library faulted while it loaded.
  return std::make_unique<RefusingCheck>();
}

}  // namespace marulex::posix
