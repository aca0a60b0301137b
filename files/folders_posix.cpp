#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "files/file_access_parts.h"
#include "files/folders.h"

namespace marulex::files {
namespace {

namespace fs = std::filesystem;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

FolderResult Result(FolderResult::Status status, const fs::path& where, int error = 0) {
  FolderResult result;
  result.status = status;
  result.where = where;
  if (error != 0) result.error = {error, std::generic_category()};
  return result;
}

// Makes each missing folder from the root down to `folder`, with mode 0700; an existing one,
// or a link to one, is taken as it is, and anything else there is refused.
FolderResult MakeWayTo(const fs::path& folder) {
  fs::path made = folder.root_path();
  for (const fs::path& part : folder.relative_path()) {
    made /= part;
    struct stat entry;
    if (::stat(made.c_str(), &entry) == 0) {
      if (S_ISDIR(entry.st_mode)) continue;
      FolderResult result = Result(FolderResult::kNotAFolder, made);
      result.kind = KindOf(entry.st_mode);
      return result;
    }
    if (errno != ENOENT) return Result(FolderResult::kFailed, made, errno);
    // Someone may make it meanwhile; whatever it then is, the next step finds out.
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
      return Result(FolderResult::kFailed, made, errno);
    }
  }
  return {};
}

}  // namespace

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kRegular;
  if (S_ISDIR(mode)) return EntryKind::kFolder;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return EntryKind::kDevice;
  if (S_ISFIFO(mode)) return EntryKind::kFifo;
  if (S_ISSOCK(mode)) return EntryKind::kSocket;
  return EntryKind::kOther;
}

fs::path HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return {};
}

bool MayCreateFilesIn(const fs::path& folder) {
  // As the kernel will judge the save: the effective ids, write to add and remove names, search
  // to reach them. A read-only mount answers EROFS here; the mount's flag is asked as well, for
  // file systems that say so only there.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return false;
  struct statvfs mount;
  return ::statvfs(folder.c_str(), &mount) == 0 && (mount.f_flag & ST_RDONLY) == 0;
}

fs::path UserConfigFolder() {
  // A relative value is not a place: the convention says to ignore it.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return config;
  const fs::path home = HomeFolder();
  if (home.empty()) return {};
  return home / ".config";
}

FolderResult MakeOwnFolder(const fs::path& wanted) {
  // "a/b/" names the folder b.
  const fs::path folder = wanted.has_filename() ? wanted : wanted.parent_path();
  if (!folder.has_filename() || !folder.has_parent_path()) {
    return Result(FolderResult::kFailed, folder, EINVAL);
  }
  if (FolderResult way = MakeWayTo(folder.parent_path()); way.status != FolderResult::kReady) {
    return way;
  }
  const Descriptor parent(::open(folder.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (parent.get() < 0) return Result(FolderResult::kFailed, folder.parent_path(), errno);
  const std::string name = folder.filename().string();
  if (::mkdirat(parent.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
    return Result(FolderResult::kFailed, folder, errno);
  }

  // What is there now, made by this call or found: through the parent that was opened.
  struct stat entry;
  if (::fstatat(parent.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
    return Result(FolderResult::kFailed, folder, errno);
  }
  const bool link = S_ISLNK(entry.st_mode);
  if (link && entry.st_uid != ::geteuid()) {
    struct stat holder;
    if (::fstat(parent.get(), &holder) != 0 || holder.st_uid != entry.st_uid) {
      return Result(FolderResult::kForeignLink, folder);
    }
  }
  if (!link && !S_ISDIR(entry.st_mode)) {
    FolderResult result = Result(FolderResult::kNotAFolder, folder);
    result.kind = KindOf(entry.st_mode);
    return result;
  }
  // Opened, following a link that passed, and looked at as opened. O_DIRECTORY: whatever else
  // a link leads to is never opened.
  const Descriptor opened(::openat(parent.get(), name.c_str(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC | (link ? 0 : O_NOFOLLOW)));
  if (opened.get() < 0) {
    const int error = errno;
    FolderResult result = Result(FolderResult::kFailed, folder, error);
    result.through_link = link;
    struct stat target;
    if (link && error == ENOENT) {
      result.status = FolderResult::kMissingTarget;
      result.error.clear();
    } else if (link && error == ENOTDIR && ::fstatat(parent.get(), name.c_str(), &target, 0) == 0) {
      result.status = FolderResult::kNotAFolder;
      result.kind = KindOf(target.st_mode);
      result.error.clear();
    }
    return result;
  }
  struct stat made;
  if (::fstat(opened.get(), &made) != 0) return Result(FolderResult::kFailed, folder, errno);
  if (made.st_uid != ::geteuid()) {
    FolderResult result = Result(FolderResult::kForeignFolder, folder);
    result.through_link = link;
    return result;
  }
  return {};
}

}  // namespace marulex::files
