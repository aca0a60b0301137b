#include <aclapi.h>
#include <shlobj.h>
#include <windows.h>

#include <memory>

#include "files/file_access_parts.h"
#include "files/folders.h"

namespace marulex::files {
namespace {

namespace fs = std::filesystem;

struct CloseHandleDeleter {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, CloseHandleDeleter>;

OwnedHandle Owned(HANDLE handle) {
  return OwnedHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// The token that access to files is checked against: the thread's, where it acts for someone,
// else the process's; in the form an access check takes.
OwnedHandle CheckingToken() {
  HANDLE token = nullptr;
  if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY | TOKEN_DUPLICATE, TRUE, &token) ||
      OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &token)) {
    const OwnedHandle primary(token);
    HANDLE checking = nullptr;
    if (DuplicateToken(token, SecurityIdentification, &checking)) return OwnedHandle(checking);
  }
  return nullptr;
}

// Whether the security of the folder open under `folder` grants the token the right to add a
// file. Opening it with that right is the system's own check already; asking its security
// descriptor as well gives the same answer there, and the true one where the open is granted
// regardless (Wine grants it and leaves the check to the file system, which judges only the
// save itself).
bool SecurityGrantsAddingFiles(HANDLE folder) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(
          folder, SE_FILE_OBJECT,
          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
          nullptr, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const std::unique_ptr<void, decltype(&LocalFree)> held(descriptor, &LocalFree);
  const OwnedHandle token = CheckingToken();
  if (!token) return false;
  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                             FILE_ALL_ACCESS};
  PRIVILEGE_SET privileges;
  DWORD privileges_size = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = FALSE;
  return AccessCheck(descriptor, token.get(), FILE_ADD_FILE, &mapping, &privileges,
                     &privileges_size, &granted, &allowed) &&
         allowed;
}

FolderResult Result(FolderResult::Status status, const fs::path& where, DWORD error = 0) {
  FolderResult result;
  result.status = status;
  result.where = where;
  if (error != 0) result.error = ErrorFrom(error);
  return result;
}

}  // namespace

bool MayCreateFilesIn(const fs::path& folder) {
  // Adding a file is all a save needs of the folder: a file it made may be replaced and removed
  // by the rights the file gets, which a folder where users may only change files also grants.
  const OwnedHandle opened =
      Owned(CreateFileW(folder.c_str(), READ_CONTROL | FILE_ADD_FILE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!opened) return false;
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(opened.get(), &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return false;
  }
  DWORD volume_flags = 0;
  if (GetVolumeInformationByHandleW(opened.get(), nullptr, 0, nullptr, nullptr, &volume_flags,
                                    nullptr, 0) &&
      (volume_flags & FILE_READ_ONLY_VOLUME) != 0) {
    return false;
  }
  return SecurityGrantsAddingFiles(opened.get());
}

fs::path UserConfigFolder() {
  PWSTR found = nullptr;
  fs::path folder;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &found) == S_OK) {
    folder = found;
  }
  CoTaskMemFree(found);
  return folder;
}

FolderResult MakeOwnFolder(const fs::path& wanted) {
  const fs::path folder = wanted.has_filename() ? wanted : wanted.parent_path();
  if (!folder.has_filename() || !folder.has_parent_path()) {
    return Result(FolderResult::kFailed, folder, ERROR_INVALID_NAME);
  }
  // Each missing folder from the root down, with the rights it inherits: in the user's own
  // application-data folder those keep other users out, so no owner is asked for.
  fs::path made = folder.root_path();
  for (const fs::path& part : folder.relative_path()) {
    made /= part;
    const DWORD attributes = GetFileAttributesW(made.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        return Result(FolderResult::kFailed, made, error);
      }
      if (!CreateDirectoryW(made.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return Result(FolderResult::kFailed, made, GetLastError());
      }
      continue;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      FolderResult result = Result(FolderResult::kNotAFolder, made);
      result.kind = EntryKind::kRegular;
      return result;
    }
  }
  return {};
}

}  // namespace marulex::files
