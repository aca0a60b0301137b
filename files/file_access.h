// The few raw file operations behind the settings file and the registry stand-in, done so that
// a read never waits and a write never lands anywhere but a regular file. One implementation
// for POSIX systems and one for Windows; the callers keep the formats and the rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

namespace marulex::files {

// What lies under a name.
enum class EntryKind { kMissing, kRegular, kFolder, kDevice, kFifo, kSocket, kOther };

struct FileHead {
  std::vector<std::uint8_t> bytes;  // the file's first bytes, at most the limit asked for
  bool whole = false;               // the file ends within them
};

// The first `limit` bytes of the regular file under `file` (a link to one counts), read without
// ever waiting. nullopt when there is no such file, when it cannot be read, and when opening or
// reading it would wait: a FIFO, a device, a socket, a file under another process's lease, a
// pseudo-file with nothing to read yet. Anything but a regular file is never opened at all.
std::optional<FileHead> ReadFileHead(const std::filesystem::path& file, std::size_t limit);

// The whole content of the regular file under `file`, read as ReadFileHead reads. nullopt as
// there, and also when it holds more than `limit` bytes; a file whose size shows that is not read.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& file,
                                                       std::size_t limit);

struct ReplaceResult {
  enum Status {
    kReplaced,       // the new bytes are in place
    kFailed,         // `error` says why
    kNotAFile,       // `where` (the name, or where its links lead) holds a `kind`, not a file
    kMissingTarget,  // the name is a link that leads to `where`, which does not exist
    kForeignLink,    // the link at `where` belongs to another user
  };
  Status status = kReplaced;
  std::error_code error;
  EntryKind kind = EntryKind::kMissing;
  std::filesystem::path where;
};

// Puts `bytes` in place of the regular file under `file`, or into a new file of that name when
// nothing is there. The bytes go into a private temporary file created exclusively beside the
// file (never through a link), written and flushed to the disk, which then takes the file's
// place in one rename: a reader sees the old or the new content, never a part, and a crash or a
// power cut leaves one of the two. An existing file keeps its access rights exactly, an access
// ACL included (never wider where that cannot be copied), and its owner where the system allows.
//
// A link is followed to the file it leads to, which is replaced and the link kept, as long as
// each link on the way belongs to the user or to the owner of its folder; a link planted by
// someone else is not followed. Refused without changing anything: a name (or link target) that
// holds a folder, a device, a FIFO or a socket; a link that leads nowhere; an existing file that
// the user may not write, or that nobody may write (made read-only). On every failure the old
// file, if any, is left as it was and no temporary file remains.
ReplaceResult ReplaceRegularFile(const std::filesystem::path& file,
                                 std::span<const std::uint8_t> bytes);

}  // namespace marulex::files
