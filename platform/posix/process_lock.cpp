#include "platform/posix/process_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "files/folders.h"

namespace marulex::posix {

namespace {

namespace fs = std::filesystem;

// A file name has room for this much of a display's host name.
constexpr std::size_t kMaxHostLength = 128;

// A folder of the user's own that no one else may write.
bool IsPrivateFolder(int fd) {
  struct stat folder;
  return ::fstat(fd, &folder) == 0 && S_ISDIR(folder.st_mode) && folder.st_uid == ::geteuid() &&
         (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder opened, if it is private; the last part of its name is not followed if a link.
int OpenPrivateFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!IsPrivateFolder(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool IsPrivateFolder(const fs::path& folder) {
  const int fd = OpenPrivateFolder(folder);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

fs::path StateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return state;
  const fs::path home = files::HomeFolder();
  if (home.empty()) return {};
  return home / ".local" / "state";
}

// Makes the missing folders on the way to `folder`, each with mode 0700.
void MakeFolders(const fs::path& folder) {
  fs::path made;
  for (const fs::path& part : folder) {
    made /= part;
    ::mkdir(made.c_str(), 0700);
  }
}

}  // namespace

std::string LockFileName(const char* name, const char* display) {
  std::string file = name;
  if (display == nullptr || display[0] == '\0') return file;
  // [host]:number[.screen]; the screen is left out.
  const std::string_view text = display;
  const std::size_t colon = text.rfind(':');
  std::string_view host = colon == std::string_view::npos ? text : text.substr(0, colon);
  std::string_view number =
      colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
  number = number.substr(0, number.find('.'));
  if (host == "unix") host = {};  // the same display as no host at all
  file += '@';
  for (const char c : host.substr(0, kMaxHostLength))
    file += c == '/' ? '_' : c;
  file += ':';
  file += number.substr(0, 16);
  return file;
}

fs::path LockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime)) return runtime;
  const fs::path state = StateFolder();
  if (state.empty()) return {};
  const fs::path folder = state / "marulex";
  MakeFolders(folder);
  return IsPrivateFolder(folder) ? folder : fs::path();
}

ProcessLock TakeLockIn(const fs::path& folder, const std::string& file_name) {
  const int folder_fd = OpenPrivateFolder(folder);
  if (folder_fd < 0) return {};
  // O_NOFOLLOW: a link at the lock's place is not followed, so nothing elsewhere is made,
  // changed or locked. O_NONBLOCK: whatever lies there, the open does not wait.
  const int fd = ::openat(folder_fd, file_name.c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  ::close(folder_fd);
  if (fd < 0) return {};
  struct stat file;
  if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != ::geteuid()) {
    ::close(fd);
    return {};
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {LockOutcome::kTaken, fd};
  const bool held = errno == EWOULDBLOCK;
  ::close(fd);
  return {held ? LockOutcome::kHeldElsewhere : LockOutcome::kUnavailable};
}

ProcessLock TakeProcessLock(const char* name, const char* display) {
  const fs::path folder = LockFolder();
  if (folder.empty()) return {};
  return TakeLockIn(folder, LockFileName(name, display));
}

}  // namespace marulex::posix
