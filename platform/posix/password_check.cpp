#include "platform/posix/password_check.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/system_library.h"

extern char** environ;

namespace marulex::posix {

namespace {

// The one descriptor that the check's process talks through, a socket that keeps each message
// apart: it says how the loading went, takes the window to check for, and gives its answer.
constexpr int kTalkFd = 3;

// What the check's process says, one message each: several bytes, so that no stray byte or
// write cut short can pass for one.
constexpr std::string_view kReady = "marulex-password-check ready";  // the window next, please
constexpr std::string_view kNoLibrary = "marulex-password-check no library";
constexpr std::string_view kNoEntry = "marulex-password-check no entry";
constexpr std::string_view kGranted = "marulex-password-check granted";  // returned nonzero
constexpr std::string_view kRefused = "marulex-password-check refused";  // returned 0

// One message. MSG_NOSIGNAL: a process that is gone makes the send fail, not end this program
// by SIGPIPE.
bool Send(int fd, const void* bytes, std::size_t size) {
  for (;;) {
    const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    return sent >= 0 && static_cast<std::size_t>(sent) == size;
  }
}

bool Say(std::string_view message) {
  return Send(kTalkFd, message.data(), message.size());
}

bool Readable(int fd) {
  pollfd watched{fd, POLLIN, 0};
  return ::poll(&watched, 1, 0) > 0;
}

bool EndedAsItDoes(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A message as it arrived, with the process that sent it as the system names it.
struct Message {
  std::string bytes;
  pid_t sender = 0;
};

// The next message, taken without waiting; nullopt when none is there.
std::optional<Message> NextMessage(int fd) {
  // Longer than any message of ours: a longer one arrives cut, and matches none.
  char bytes[64];
  // Room for the sender's credentials only: descriptors sent along do not fit, so the system
  // keeps them from this program, and says that it cut them.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
  iovec piece{bytes, sizeof bytes};
  msghdr header{};
  header.msg_iov = &piece;
  header.msg_iovlen = 1;
  header.msg_control = control;
  header.msg_controllen = sizeof control;
  ssize_t got = 0;
  do {
    got = ::recvmsg(fd, &header, MSG_DONTWAIT);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return std::nullopt;
  Message message{std::string(bytes, static_cast<std::size_t>(got))};
  // A message that came with descriptors is none of ours: no sender.
  if ((header.msg_flags & MSG_CTRUNC) != 0) return message;
  for (cmsghdr* part = CMSG_FIRSTHDR(&header); part != nullptr; part = CMSG_NXTHDR(&header, part)) {
    if (part->cmsg_level == SOL_SOCKET && part->cmsg_type == SCM_CREDENTIALS &&
        part->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
      ucred credentials;
      std::memcpy(&credentials, CMSG_DATA(part), sizeof credentials);
      message.sender = credentials.pid;
    }
  }
  return message;
}

// The check's process as the program holds it: its id, the socket it talks through, and a
// descriptor that becomes readable when it has ended. Destroying it ends the process if it still
// runs: a check that was given up, or never asked.
class CheckProcess {
 public:
  CheckProcess(pid_t process, int talk, int ended)
      : process_(process), talk_(talk), ended_(ended) {}
  ~CheckProcess() {
    if (running_) {
      ::kill(process_, SIGKILL);
      int status = 0;
      while (::waitpid(process_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    ::close(talk_);
    ::close(ended_);
  }
  CheckProcess(const CheckProcess&) = delete;
  CheckProcess& operator=(const CheckProcess&) = delete;

  // Hands over the window to check for.
  bool Ask(WindowHandle window) {
    const std::uint64_t id = window;
    return Send(talk_, &id, sizeof id);
  }

  // Waits until the process says something or ends; false when the wait was given up.
  bool WaitForWord(const WaitForReading& wait) {
    const int descriptors[] = {talk_, ended_};
    if (Readable(talk_) || Readable(ended_)) return true;
    wait(descriptors);
    return Readable(talk_) || Readable(ended_);
  }

  // Waits until the process has ended: its status, or nullopt when the wait was given up.
  std::optional<int> WaitForEnd(const WaitForReading& wait) {
    while (running_) {
      int status = 0;
      const pid_t ended = ::waitpid(process_, &status, WNOHANG);
      if (ended == process_) {
        running_ = false;
        return status;
      }
      if (ended < 0 && errno == EINTR) continue;
      if (ended < 0) {
        running_ = false;  // not this program's child any more: nothing to be known of it
        break;
      }
      if (!Readable(ended_)) {
        const int descriptors[] = {ended_};
        wait(descriptors);
        if (!Readable(ended_)) break;
      }
    }
    return std::nullopt;
  }

  // The next message, or nullopt when none waits. One that another process sent comes back
  // empty, which is none of the process's words.
  std::optional<std::string> Next() {
    std::optional<Message> message = NextMessage(talk_);
    if (!message) return std::nullopt;
    if (message->sender != process_) message->bytes.clear();
    return std::move(message->bytes);
  }

 private:
  const pid_t process_;
  const int talk_;
  const int ended_;
  bool running_ = true;
};

// A check whose process failed before it could answer, or could not be started.
class RefusingCheck final : public PasswordCheck {
 public:
  bool Verify(WindowHandle) override { return false; }
};

class ProcessCheck final : public PasswordCheck {
 public:
  ProcessCheck(std::unique_ptr<CheckProcess> process, WaitForReading wait)
      : process_(std::move(process)), wait_(std::move(wait)) {}

  bool Verify(WindowHandle window) override {
    if (asked_) return false;
    asked_ = true;
    if (!process_->Ask(window)) return false;
    const std::optional<int> status = process_->WaitForEnd(wait_);
    // Only the answer that the process gave once the check had returned counts: exactly one
    // message, its own, and only if the process then ended as it does. A crash, an abort or an
    // exit inside the library gives none; anything else on the way (what the library's children
    // or stray writes put there) spoils it.
    return status && EndedAsItDoes(*status) && process_->Next() == kGranted && !process_->Next();
  }

 private:
  std::unique_ptr<CheckProcess> process_;
  WaitForReading wait_;
  bool asked_ = false;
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
  // Nothing that the library starts gets the way to the program.
  if (::fcntl(kTalkFd, F_SETFD, FD_CLOEXEC) != 0) ::_exit(1);
  // The check's window goes with the saver, should the saver end first.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (std::to_string(::getppid()) != argv[4]) ::_exit(1);
  const std::unique_ptr<SystemLibrary> library = LoadSharedLibrary(argv[1], argv[2]);
  if (!library) {
    Say(kNoLibrary);
    ::_exit(0);
  }
  const SystemEntry entry = library->Entry(argv[3]);
  if (!entry) {
    Say(kNoEntry);
    ::_exit(0);
  }
  std::uint64_t window = 0;
  if (!Say(kReady)) ::_exit(1);
  ssize_t got = 0;
  do {
    // MSG_TRUNC: the whole message's length, so that a longer one is no window.
    got = ::recv(kTalkFd, &window, sizeof window, MSG_TRUNC);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(sizeof window)) ::_exit(1);
  const auto verify = reinterpret_cast<VerifyScreenSavePwdFunction>(entry);
  const bool granted = verify(static_cast<std::uintptr_t>(window)) != 0;
  Say(granted ? kGranted : kRefused);
  // At once: nothing the library would do at the end matters any more.
  ::_exit(0);
}

std::unique_ptr<PasswordCheck> StartPasswordCheck(const std::filesystem::path& program,
                                                  const std::filesystem::path& folder,
                                                  const char* file_name, const char* entry,
                                                  WaitForReading wait) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    std::perror("marulex: the password check cannot start");
    return std::make_unique<RefusingCheck>();
  }
  // The system names the sender of each message: the process's own words are told apart from
  // those of any process that got hold of its socket.
  const int on = 1;
  int error = ::setsockopt(ends[0], SOL_SOCKET, SO_PASSCRED, &on, sizeof on) == 0 ? 0 : errno;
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
  if (error == 0 && child_end < 0) error = errno;
  // This very program, even if its file was replaced or removed meanwhile; its name where the
  // system has no /proc.
  if (error == 0) error = Spawn("/proc/self/exe", arguments, child_end, process);
  if (error != 0 && child_end >= 0) error = Spawn(program.c_str(), arguments, child_end, process);
  if (child_end >= 0) ::close(child_end);
  // Its end is watched like the socket, so that waiting for it never stops the program.
  // (Through syscall(): this C library declares pidfd_open for C only.)
  const int ended = error == 0 ? static_cast<int>(::syscall(SYS_pidfd_open, process, 0)) : -1;
  if (error == 0 && ended < 0) {
    error = errno;
    ::kill(process, SIGKILL);
    while (::waitpid(process, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (error != 0) {
    std::fprintf(stderr, "marulex: the password check cannot start: %s\n", std::strerror(error));
    ::close(ends[0]);
    return std::make_unique<RefusingCheck>();
  }
  auto check = std::make_unique<CheckProcess>(process, ends[0], ended);
  if (!check->WaitForWord(wait)) return std::make_unique<RefusingCheck>();
  const std::optional<std::string> first = check->Next();
  if (first == kReady) return std::make_unique<ProcessCheck>(std::move(check), std::move(wait));
  // No library, or no entry, counts only as the process's last word before it ended as it does;
  // anything else is a fault of the library while it loaded.
  if (first == kNoLibrary || first == kNoEntry) {
    const std::optional<int> status = check->WaitForEnd(wait);
    if (status && EndedAsItDoes(*status) && !check->Next()) return nullptr;
  }
  return std::make_unique<RefusingCheck>();
}

}  // namespace marulex::posix
