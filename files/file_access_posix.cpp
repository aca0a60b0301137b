#include <acl/libacl.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "files/file_access.h"
#include "files/file_access_parts.h"

namespace marulex::files {
namespace {

namespace fs = std::filesystem;

// As many links as the system itself follows in a path.
constexpr int kMaxLinks = 40;
// Tries at a fresh temporary name before giving up.
constexpr int kTempNameTries = 16;
// Where the file system has no locks to tell, a temporary file that has not changed for this
// long belongs to no save that still runs.
constexpr std::time_t kStaleSeconds = 60;

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes now, for a close whose failure matters (a written file).
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

std::error_code Errno(int code) {
  return {code, std::generic_category()};
}

fs::path FolderOf(const fs::path& name) {
  return name.has_parent_path() ? name.parent_path() : fs::path(".");
}

// The process's file-creation mask, read without changing it (umask() would, for a moment, for
// every thread). The usual 022 where the kernel does not say.
mode_t CreationMask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      try {
        return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8)) & 0777;
      } catch (...) {
        break;
      }
    }
  }
  return 022;
}

// Where the name leads: the last entry on its way, and whether links led there. Links are
// followed only when they belong to the user or to the owner of the folder they lie in, so that
// no one else can point the write at a file of their choosing.
struct Destination {
  fs::path name;
  bool exists = false;
  bool through_link = false;
};

std::variant<Destination, ReplaceResult> Follow(const fs::path& file) {
  Destination destination{file};
  for (int links = 0;; ++links) {
    struct stat entry;
    if (::lstat(destination.name.c_str(), &entry) != 0) {
      const int error = errno;
      if (error != ENOENT) return Failed(Errno(error));
      if (destination.through_link) {
        return Refused(ReplaceResult::kMissingTarget, destination.name);
      }
      return destination;
    }
    if (!S_ISLNK(entry.st_mode)) {
      if (!S_ISREG(entry.st_mode)) {
        return Refused(ReplaceResult::kNotAFile, destination.name, KindOf(entry.st_mode));
      }
      destination.exists = true;
      return destination;
    }
    if (links == kMaxLinks) return Failed(Errno(ELOOP));
    if (entry.st_uid != ::geteuid()) {
      struct stat folder;
      if (::stat(FolderOf(destination.name).c_str(), &folder) != 0 ||
          folder.st_uid != entry.st_uid) {
        return Refused(ReplaceResult::kForeignLink, destination.name);
      }
    }
    std::error_code error;
    const fs::path target = fs::read_symlink(destination.name, error);
    if (error) return Failed(error);
    destination.name = target.is_absolute() ? target : FolderOf(destination.name) / target;
    destination.through_link = true;
  }
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

struct AclFree {
  void operator()(acl_t acl) const { acl_free(acl); }
};
using Acl = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

// The access ACL of the file `name` in `folder`, read from the very file that `old` describes
// (an ACL of a file without one is its mode); null when it cannot be read, with errno ENOTSUP
// where the file system keeps no ACLs.
Acl ReadAccessAcl(int folder, const std::string& name, const struct stat& old) {
  // O_PATH: the file is not opened for reading, which could wait on another process's lease.
  const Descriptor file(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat seen;
  if (file.get() < 0 || ::fstat(file.get(), &seen) != 0 || seen.st_dev != old.st_dev ||
      seen.st_ino != old.st_ino) {
    errno = ENOENT;
    return nullptr;
  }
  const std::string through = "/proc/self/fd/" + std::to_string(file.get());
  return Acl(acl_get_file(through.c_str(), ACL_TYPE_ACCESS));
}

// The rights that the ACL's own entry for the owning group gives, as mode bits 0 to 7.
mode_t OwningGroupRights(acl_t acl) {
  acl_entry_t entry;
  for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1;
       which = ACL_NEXT_ENTRY) {
    acl_tag_t tag;
    acl_permset_t rights;
    if (acl_get_tag_type(entry, &tag) != 0 || tag != ACL_GROUP_OBJ ||
        acl_get_permset(entry, &rights) != 0) {
      continue;
    }
    return (acl_get_perm(rights, ACL_READ) == 1 ? 4 : 0) |
           (acl_get_perm(rights, ACL_WRITE) == 1 ? 2 : 0) |
           (acl_get_perm(rights, ACL_EXECUTE) == 1 ? 1 : 0);
  }
  return 0;
}

// Gives the temporary file `fd` the access rights of the file `name` in `folder` (described by
// `old`) exactly, its ACL included; 0 or the error. Setting the ACL also drops whatever the
// folder's default ACL gave the temporary file. Where the ACL cannot be copied: the old mode,
// with the owning group's own rights in the group bits, which with an ACL show its mask (what
// the named users and groups may at most do), never wider.
int KeepAccessRights(int fd, int folder, const std::string& name, const struct stat& old) {
  const mode_t mode = old.st_mode & 0777;
  const Acl acl = ReadAccessAcl(folder, name, old);
  // No ACLs on this file system: the mode says it all.
  if (!acl && errno == ENOTSUP) return ::fchmod(fd, mode) == 0 ? 0 : errno;
  if (acl && acl_set_fd(fd, acl.get()) == 0) return 0;
  const mode_t group = acl ? OwningGroupRights(acl.get()) << 3 : 0;
  return ::fchmod(fd, (mode & ~mode_t{070}) | group) == 0 ? 0 : errno;
}

std::string TemporaryName(const std::string& name) {
  return name + "." + RandomTag(static_cast<std::uint64_t>(::getpid())) + ".tmp";
}

// Whether `entry` is a name that TemporaryName gives for `name`.
bool IsTemporaryName(std::string_view entry, std::string_view name) {
  constexpr std::string_view kEnd = ".tmp";
  if (entry.size() < name.size() + 1 + kEnd.size() || !entry.starts_with(name) ||
      entry[name.size()] != '.' || !entry.ends_with(kEnd)) {
    return false;
  }
  return IsRandomTag(entry.substr(name.size() + 1, entry.size() - name.size() - 1 - kEnd.size()));
}

bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// A save holds a lock on its temporary file from the moment it has made it until it is renamed
// or removed, and a killed save's lock goes with it: so a cleaning save, which takes that lock
// before it removes a temporary file, never removes one that a save still works on. Takes the
// lock on the new temporary file `fd`, and makes sure that no cleaning save took it for stale
// in the moment before; false when one did, or is about to.
bool HoldTemporary(int folder, const std::string& temp_name, int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Without such locks here, the file's age keeps it from cleaning saves.
    return errno != EWOULDBLOCK && errno != EINTR;
  }
  struct stat own;
  struct stat named;
  return ::fstat(fd, &own) == 0 &&
         ::fstatat(folder, temp_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         SameFile(own, named);
}

// Removes `entry` from `folder` if it is a temporary file that a killed save left: a regular file
// of this user's, with no other link, that no save holds (or, where the file system has no locks,
// that has not changed for kStaleSeconds).
void RemoveIfStale(int folder, const char* entry) {
  struct stat seen;
  if (::fstatat(folder, entry, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode) ||
      seen.st_uid != ::geteuid() || seen.st_nlink != 1) {
    return;
  }
  // Opened only for its lock; O_NONBLOCK and O_NOFOLLOW: whatever took its place meanwhile is
  // neither waited on nor followed, and is left as it is below.
  const Descriptor file(
      ::openat(folder, entry, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  struct stat opened;
  if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !SameFile(opened, seen)) return;
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK || errno == EINTR) return;  // a save works on it
    if (std::time(nullptr) - opened.st_mtime < kStaleSeconds) return;
  }
  // Held now, so no save takes it up; removed if the name still leads to it.
  struct stat named;
  if (::fstatat(folder, entry, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, opened)) {
    ::unlinkat(folder, entry, 0);
  }
}

// What saves of `name` in `folder` that were killed before their rename left behind goes.
void RemoveStaleTemporaries(int folder, const std::string& name) {
  // A listing of its own, which leaves `folder` as it is.
  const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (listing == nullptr) {
    if (listed >= 0) ::close(listed);
    return;
  }
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(listing)) {
    if (IsTemporaryName(entry->d_name, name)) found.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  for (const std::string& entry : found)
    RemoveIfStale(folder, entry.c_str());
}

// The new content under a temporary name in `folder`, complete and on the disk, renamed over
// `name`. `old` is the file it replaces, if any, for its access rights and owner.
ReplaceResult WriteAndRename(int folder, const std::string& name, const struct stat* old,
                             std::span<const std::uint8_t> bytes) {
  RemoveStaleTemporaries(folder, name);
  std::string temp_name;
  Descriptor temp;
  // A second descriptor of the temporary file, which keeps its lock until after the rename.
  Descriptor held;
  for (int attempt = 0;; ++attempt) {
    temp_name = TemporaryName(name);
    // Private (0600) until it is complete; O_EXCL and O_NOFOLLOW: a name that someone else
    // took, or planted a link at, is never written through.
    const int fd = ::openat(folder, temp_name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    const int error = errno;
    if (fd >= 0) {
      temp.Reset(fd);
      if (HoldTemporary(folder, temp_name, fd)) {
        held.Reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        break;
      }
      temp.Reset(-1);
    } else if (error != EEXIST) {
      return Failed(Errno(error));
    }
    if (attempt + 1 == kTempNameTries) return Failed(Errno(fd >= 0 ? EEXIST : error));
  }

  int error = 0;
  if (!WriteAll(temp.get(), bytes)) error = errno;
  if (error == 0) {
    // The rights go on through the descriptor, never by name: the name may be swapped meanwhile.
    if (old != nullptr) {
      if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) {
        if (::fchown(temp.get(), old->st_uid, old->st_gid) != 0) {
          [[maybe_unused]] const int group_only =
              ::fchown(temp.get(), static_cast<uid_t>(-1), old->st_gid);
        }
      }
      error = KeepAccessRights(temp.get(), folder, name, *old);
    } else if (::fchmod(temp.get(), 0666 & ~CreationMask()) != 0) {
      error = errno;
    }
  }
  if (error == 0 && ::fsync(temp.get()) != 0) error = errno;
  if (error == 0 && temp.Close() != 0) error = errno;
  if (error == 0 && ::renameat(folder, temp_name.c_str(), folder, name.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::unlinkat(folder, temp_name.c_str(), 0);
    return Failed(Errno(error));
  }
  // The rename itself on the disk; some file systems cannot sync a folder, which costs nothing
  // but that promise.
  ::fsync(folder);
  return {};
}

}  // namespace

std::optional<FileHead> ReadRegularFile(const fs::path& file, std::size_t limit, bool whole_only) {
  // Only a regular file is opened at all: opening a device can have effects of its own, and
  // opening a FIFO can wait for a writer.
  struct stat entry;
  if (::stat(file.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)) return std::nullopt;
  // O_NONBLOCK: an open that would wait (a file under another process's lease) fails at once,
  // and so does a read of a pseudo-file that has nothing yet.
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  // What was opened, not what the name showed a moment before.
  if (::fstat(fd.get(), &entry) != 0 || !S_ISREG(entry.st_mode)) return std::nullopt;
  if (whole_only && static_cast<std::uintmax_t>(entry.st_size) > limit) return std::nullopt;
  return ReadInPieces(limit, whole_only,
                      [&](std::uint8_t* buffer, std::size_t size) -> std::optional<std::size_t> {
                        for (;;) {
                          const ssize_t got = ::read(fd.get(), buffer, size);
                          if (got >= 0) return static_cast<std::size_t>(got);
                          if (errno != EINTR) return std::nullopt;
                        }
                      });
}

ReplaceResult ReplaceRegularFile(const fs::path& file, std::span<const std::uint8_t> bytes) {
  if (!file.has_filename()) return Failed(std::make_error_code(std::errc::invalid_argument));
  auto followed = Follow(file);
  if (auto* refused = std::get_if<ReplaceResult>(&followed)) return *refused;
  const Destination destination = std::get<Destination>(followed);

  const Descriptor folder(
      ::open(FolderOf(destination.name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return Failed(Errno(errno));
  const std::string name = destination.name.filename().string();

  // Looked at again through the folder that the rename will use.
  struct stat old;
  if (::fstatat(folder.get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return Failed(Errno(errno));
    // Gone meanwhile: a new file is made, unless a link's target was meant.
    if (destination.through_link) return Refused(ReplaceResult::kMissingTarget, destination.name);
    return WriteAndRename(folder.get(), name, nullptr, bytes);
  }
  if (!S_ISREG(old.st_mode)) {
    // Changed meanwhile into something else: nothing is replaced.
    return Refused(ReplaceResult::kNotAFile, destination.name, KindOf(old.st_mode));
  }
  // A file that nobody may write was made read-only on purpose, even for a user who could; and
  // one this user may not write is not theirs to replace, though the folder would allow it.
  if ((old.st_mode & 0222) == 0) return Failed(Errno(EACCES));
  if (::faccessat(folder.get(), name.c_str(), W_OK, AT_EACCESS) != 0) return Failed(Errno(errno));
  return WriteAndRename(folder.get(), name, &old, bytes);
}

}  // namespace marulex::files
