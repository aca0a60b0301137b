// What the POSIX and Windows implementations of file_access.h share, and what each of them
// gives the shared part. Only those implementations include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#ifndef _WIN32
#include <sys/types.h>
#endif

#include "files/file_access.h"

namespace marulex::files {

// The system's part of both reads: up to `limit` bytes of the regular file under `file`, opened
// and read without waiting; with `whole_only`, nothing unless the file ends within them, which
// for a file whose size shows it is seen before any byte is read.
std::optional<FileHead> ReadRegularFile(const std::filesystem::path& file, std::size_t limit,
                                        bool whole_only);

// Reads up to `limit` bytes, piece by piece, with `read_piece(buffer, size)`, which gives how
// many bytes it read (0 at the end) or nullopt when the read fails; as ReadRegularFile.
template <typename ReadPiece>
std::optional<FileHead> ReadInPieces(std::size_t limit, bool whole_only, ReadPiece&& read_piece) {
  // So that a large limit costs memory only for a large file.
  constexpr std::size_t kPiece = 64 * 1024;
  FileHead head;
  // One byte past the limit tells whether the file ends within it.
  const std::size_t wanted = limit + 1;
  while (head.bytes.size() < wanted) {
    const std::size_t had = head.bytes.size();
    const std::size_t piece = wanted - had < kPiece ? wanted - had : kPiece;
    head.bytes.resize(had + piece);
    const std::optional<std::size_t> got = read_piece(head.bytes.data() + had, piece);
    if (!got) return std::nullopt;
    head.bytes.resize(had + *got);
    if (*got == 0) {
      head.whole = true;
      return head;
    }
  }
  if (whole_only) return std::nullopt;
  head.bytes.resize(limit);
  return head;
}

ReplaceResult Failed(std::error_code error);
ReplaceResult Refused(ReplaceResult::Status status, std::filesystem::path where,
                      EntryKind kind = EntryKind::kMissing);

// 16 hexadecimal digits for a temporary name, from `process` (this process's id), the clock, a
// counter and the random device. They only make a clash unlikely: a temporary file is created
// only where no file is, and a taken name means another try.
std::string RandomTag(std::uint64_t process);
// Whether `text` is what RandomTag gives: 16 lowercase hexadecimal digits.
bool IsRandomTag(std::string_view text);

#ifndef _WIN32
// What a file's type, from its mode, makes of the entry.
EntryKind KindOf(mode_t mode);
#else
// A Windows error code in the words that the same failure has on other systems, where there are
// such words; the system's own otherwise.
std::error_code ErrorFrom(unsigned long code);
#endif

}  // namespace marulex::files
