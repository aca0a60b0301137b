// The folders behind the settings file: whether the user may save in a folder, the user's own
// folder for settings, and making a folder of the user's own there. One implementation for POSIX
// systems and one for Windows; the callers decide which folder holds what.
#pragma once

#include <filesystem>
#include <system_error>

#include "files/file_access.h"

namespace marulex::files {

// Whether this user may create files in `folder`, and rename and remove them there, as a save
// would find out: on POSIX systems the write and search access that the folder grants the
// effective user on a file system mounted for writing; on Windows the right to add files that
// the folder's security grants the user's token, on a volume that is not read-only. Never
// decided from the folder's name. False when the folder is missing or cannot be asked.
bool MayCreateFilesIn(const std::filesystem::path& folder);

// The user's own folder for programs' settings: $XDG_CONFIG_HOME when it is an absolute path,
// else .config in the home folder ($HOME when it is absolute, else the user database's); on
// Windows the roaming application-data folder. Empty when the system names none.
std::filesystem::path UserConfigFolder();

#ifndef _WIN32
// The user's home folder: $HOME when it is an absolute path, else the user database's entry for
// the effective user. Empty when neither names one.
std::filesystem::path HomeFolder();
#endif

struct FolderResult {
  enum Status {
    kReady,          // the folder is there, the user's own
    kFailed,         // `where` could not be made or opened: `error` says why
    kNotAFolder,     // `where` (or where its link leads) holds a `kind`, not a folder
    kMissingTarget,  // `where` is a link that leads nowhere
    kForeignLink,    // `where` is a link that belongs to another user
    kForeignFolder,  // `where` is a folder that belongs to another user
  };
  Status status = kReady;
  std::error_code error;
  EntryKind kind = EntryKind::kMissing;
  std::filesystem::path where;
  bool through_link = false;  // `where` is a link, and `kind` what it leads to
};

// Makes `folder`, and the missing folders on the way to it, so that a file can be saved in it:
// each with mode 0700 on POSIX systems, with the rights it inherits on Windows. The folders on
// the way are the user's, as the environment names them, and links among them are followed.
// The last one must end up a folder of the user's own: a link there is followed only when it
// belongs to the user or to the owner of the folder it lies in, as for a file that is replaced;
// a link of someone else's, a link that leads nowhere, a file or anything else that is not a
// folder, and (on POSIX systems) a folder of another user's are refused and left as they are.
FolderResult MakeOwnFolder(const std::filesystem::path& folder);

}  // namespace marulex::files
