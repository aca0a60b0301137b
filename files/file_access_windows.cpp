/*
 * Reads a regular file up to a size limit and replaces a file's contents on Windows, reporting
 * Win32 failures as portable error codes. Handle closes its handle when it goes out of scope, and
 * Close lets a caller see a close that failed. ReplaceRegularFile follows a reparse point to its
 * final path and checks that the target is a writable disk file. It then writes the bytes into a
 * new temporary file beside the target, flushes and closes it, and moves it over the target. On
 * any failure the temporary file is deleted. ReadRegularFile opens the file with full sharing,
 * rejects anything that is not a disk file, and hands ReadFile to ReadInPieces.
 */
#include <windows.h>

#include <algorithm>
#include <string>
#include <variant>

#include "files/file_access.h"
#include "files/file_access_parts.h"

namespace marulex::files {

// Common Win32 codes become std::errc values so that callers can compare them portably; any other
// code keeps its number under system_category. For example, ERROR_BAD_NET_NAME becomes
// no_such_file_or_directory.
std::error_code ErrorFrom(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
      return std::make_error_code(std::errc::permission_denied);
    case ERROR_WRITE_PROTECT:
      return std::make_error_code(std::errc::read_only_file_system);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return std::make_error_code(std::errc::no_space_on_device);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return std::make_error_code(std::errc::file_exists);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return std::make_error_code(std::errc::device_or_resource_busy);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return std::make_error_code(std::errc::not_enough_memory);
    case ERROR_FILENAME_EXCED_RANGE:
      return std::make_error_code(std::errc::filename_too_long);
    default:
      return {static_cast<int>(code), std::system_category()};
  }
}

namespace {

namespace fs = std::filesystem;

// Only a name that already exists leads to another try, so this bounds the retries after
// collisions.
constexpr int kTempNameTries = 16;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // CreateFileW fails with INVALID_HANDLE_VALUE, while other calls can give null, so both count as
  // no handle.
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  // Closes now, for a close whose failure matters (a written file).
  bool Close() {
    const bool closed = CloseHandle(handle_) != 0;
    // Marking the handle invalid keeps the destructor from closing it a second time.
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

std::error_code LastError() {
  return ErrorFrom(GetLastError());
}

// The file a link (a reparse point) leads to, or the refusal when it leads nowhere.
std::variant<fs::path, ReplaceResult> LinkTarget(const fs::path& link) {
  // With no access rights and backup semantics, the open follows the link and works for a folder
  // as well; the handle serves only to ask for the final path.
  Handle target(CreateFileW(link.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!target.valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return Refused(ReplaceResult::kMissingTarget, link);
    }
    return Failed(ErrorFrom(error));
  }
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(target.get(), name.data(), static_cast<DWORD>(name.size()), 0);
    if (length == 0) return Failed(LastError());
    // When the buffer is too small, the call returns the size it needs, terminator included, and
    // the loop grows the buffer and asks again. For a 300-character path in 260 characters, it
    // returns 301, the buffer grows to 302, and the next call returns 300.
    if (length < name.size()) {
      name.resize(length);
      return fs::path(name);
    }
    name.resize(length + 1);
  }
}

bool WriteAll(HANDLE file, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a DWORD count, so at most 1 GiB goes per call; a short write moves the span
    // on by what was written.
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), piece, &written, nullptr)) return false;
    bytes = bytes.subspan(written);
  }
  return true;
}

// A new file beside `target` under a fresh temporary name, which goes to `temp`: created only
// where no file is, and not shared until it is complete. INVALID_HANDLE_VALUE and `error` when
// none can be made.
HANDLE CreateTemporaryBeside(const fs::path& target, fs::path& temp, std::error_code& error) {
  for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
    temp = target;
    const std::string tag = RandomTag(GetCurrentProcessId());
    temp += L"." + std::wstring(tag.begin(), tag.end()) + L".tmp";
    HANDLE handle = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    const DWORD code = GetLastError();
    error = ErrorFrom(code);
    // Any failure other than an existing name stops at once, and its error is left in `error`.
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

std::optional<FileHead> ReadRegularFile(const fs::path& file, std::size_t limit, bool whole_only) {
  const DWORD attributes = GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  // Shared in every way, so that a writer's rename is never held up by this read.
  Handle handle(CreateFileW(file.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) return std::nullopt;
  // What was opened: only a file on a disk, not a pipe or a device.
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(handle.get()) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(handle.get(), &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  // The two 32-bit halves make the full 64-bit size.
  const std::uint64_t size =
      (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
  // With whole_only, an oversized file is refused before any read: a limit of 4096 and a size of
  // 5000 give nullopt.
  if (whole_only && size > limit) return std::nullopt;
  return ReadInPieces(
      limit, whole_only,
      [&](std::uint8_t* buffer, std::size_t wanted) -> std::optional<std::size_t> {
        DWORD got = 0;
        if (!ReadFile(handle.get(), buffer, static_cast<DWORD>(wanted), &got, nullptr)) {
          return std::nullopt;
        }
        // A ReadFile that succeeds with 0 bytes means the end of the file.
        return got;
      });
}

ReplaceResult ReplaceRegularFile(const fs::path& file, std::span<const std::uint8_t> bytes) {
  // A path that ends in a separator names no file to replace.
  if (!file.has_filename()) return Failed(std::make_error_code(std::errc::invalid_argument));
  fs::path target = file;
  bool through_link = false;
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    auto followed = LinkTarget(file);
    if (auto* refused = std::get_if<ReplaceResult>(&followed)) return *refused;
    // From here the target is replaced rather than the link, so the link stays and leads to the
    // new contents.
    target = std::get<fs::path>(followed);
    through_link = true;
    attributes = GetFileAttributesW(target.c_str());
  }

  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return Failed(ErrorFrom(error));
    // A plain missing name is created new, but a link whose target vanished after it was followed
    // is refused.
    if (through_link) return Refused(ReplaceResult::kMissingTarget, target);
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Refused(ReplaceResult::kNotAFile, target, EntryKind::kFolder);
  } else {
    // A file made read-only stays as it is, even for a user who could change that.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return Failed(std::make_error_code(std::errc::permission_denied));
    }
    // Opening it for writing, which changes nothing, is the system's own access check; it also
    // shows what the name holds.
    Handle old(CreateFileW(target.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!old.valid()) return Failed(LastError());
    if (GetFileType(old.get()) != FILE_TYPE_DISK) {
      return Refused(ReplaceResult::kNotAFile, target, EntryKind::kDevice);
    }
  }

  fs::path temp;
  std::error_code error;
  // The temporary file lies in the target's folder, so the move stays on one volume and is a
  // rename.
  Handle written(CreateTemporaryBeside(target, temp, error));
  if (!written.valid()) return Failed(error);
  // Flushing puts the data on disk before the name is switched to it.
  if (!WriteAll(written.get(), bytes) || !FlushFileBuffers(written.get())) error = LastError();
  // The temporary file was opened without sharing, so it is closed before the move, and a failed
  // close counts as a failed write.
  if (!error && !written.Close()) error = LastError();
  if (!error && !MoveFileExW(temp.c_str(), target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = LastError();
  }
  // On any failure the target is untouched; the temporary file is closed if still open and
  // removed.
  if (error) {
    if (written.valid()) written.Close();
    DeleteFileW(temp.c_str());
    return Failed(error);
  }
  return {};
}

}  // namespace marulex::files
