// The system-independent part of the file operations; file_access_posix.cpp and
// file_access_windows.cpp hold the rest.
#include <atomic>
#include <chrono>
#include <random>

#include "files/file_access.h"
#include "files/file_access_parts.h"

namespace marulex::files {

std::optional<FileHead> ReadFileHead(const std::filesystem::path& file, std::size_t limit) {
  return ReadRegularFile(file, limit, false);
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& file,
                                                       std::size_t limit) {
  std::optional<FileHead> head = ReadRegularFile(file, limit, true);
  if (!head) return std::nullopt;
  return std::move(head->bytes);
}

ReplaceResult Failed(std::error_code error) {
  ReplaceResult result;
  result.status = ReplaceResult::kFailed;
  result.error = error;
  return result;
}

ReplaceResult Refused(ReplaceResult::Status status, std::filesystem::path where, EntryKind kind) {
  ReplaceResult result;
  result.status = status;
  result.kind = kind;
  result.where = std::move(where);
  return result;
}

namespace {

// One digit for each four bits of the 64-bit seed.
constexpr std::size_t kTagDigits = 16;

}  // namespace

std::string RandomTag(std::uint64_t process) {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t seed =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  seed ^= counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL;
  seed ^= process << 40;
  try {
    std::random_device device;
    seed ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
  } catch (...) {
    // No random device: the clock, the process and the counter still make a fresh name likely.
  }
  // splitmix64's finaliser spreads the bits.
  seed = (seed ^ (seed >> 30)) * 0xBF58476D1CE4E5B9ULL;
  seed = (seed ^ (seed >> 27)) * 0x94D049BB133111EBULL;
  seed ^= seed >> 31;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(kTagDigits, '0');
  for (char& digit : text) {
    digit = kDigits[seed & 0xF];
    seed >>= 4;
  }
  return text;
}

bool IsRandomTag(std::string_view text) {
  if (text.size() != kTagDigits) return false;
  for (const char digit : text) {
    if ((digit < '0' || digit > '9') && (digit < 'a' || digit > 'f')) return false;
  }
  return true;
}

}  // namespace marulex::files
