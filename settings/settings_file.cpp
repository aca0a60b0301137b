/*
 * Turns the three logical settings bytes to and from their stored form, in which each line feed is
 * preceded by a carriage return, and reads and writes the settings file through the files layer.
 * Reading decodes at most kSettingsReadLimit bytes from the head of the file. Writing checks the
 * values, builds the bytes, encodes them and replaces the file, turning any refusal from the files
 * layer into a reason for the user.
 */
#include "settings/settings_file.h"

#include <array>
#include <system_error>

#include "files/file_access.h"
#include "files/folders.h"

namespace marulex {
namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kEndOfFile = 0x1A;

// Collects logical bytes from the stored form, one stored byte at a time, until it has the three
// it needs.
class StoredFormDecoder {
 public:
  // False once nothing more can change the result.
  bool Feed(std::uint8_t byte) {
    // An end-of-file byte ends reading, and any slots not yet filled stay at -1. Carriage returns
    // are dropped wherever they stand, since the writer adds one before each line feed.
    if (byte == kEndOfFile) return false;
    if (byte == kCarriageReturn) return true;
    // Bytes fill scene, high and low in that order; once the third is in, Feed returns false.
    Slot(filled_++) = byte;
    return filled_ < 3;
  }
  StoredSettings Result() const { return result_; }

 private:
  std::int32_t& Slot(int index) {
    return index == 0 ? result_.scene : index == 1 ? result_.high : result_.low;
  }

  StoredSettings result_;
  int filled_ = 0;
};

WriteOutcome Failure(std::string reason) {
  return WriteOutcome{false, std::move(reason)};
}

// Copies the path's UTF-8 bytes unchanged into a std::string for use in messages.
std::string Shown(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string KindWords(files::EntryKind kind) {
  switch (kind) {
    case files::EntryKind::kRegular:
      return "a file";
    case files::EntryKind::kFolder:
      return "a folder";
    case files::EntryKind::kDevice:
      return "a device";
    case files::EntryKind::kFifo:
      return "a named pipe (FIFO)";
    case files::EntryKind::kSocket:
      return "a socket";
    default:
      return "something other than a file";
  }
}

// Why the file was not written, in words for the user.
std::string Reason(const fs::path& file, const files::ReplaceResult& result) {
  // When the problem lies at the name itself, the message speaks of the file. Otherwise `where` is
  // a link target or a link on the way, and it is named in the message.
  const bool at_name = result.where == file;
  switch (result.status) {
    case files::ReplaceResult::kNotAFile:
      if (at_name) return "it is " + KindWords(result.kind) + ", not a file";
      return "it is a link to " + Shown(result.where) + ", which is " + KindWords(result.kind) +
             ", not a file";
    case files::ReplaceResult::kMissingTarget:
      return "it is a link to " + Shown(result.where) + ", which does not exist";
    case files::ReplaceResult::kForeignLink:
      if (at_name) return "it is a link that belongs to another user";
      return "it leads through the link " + Shown(result.where) + ", which belongs to another user";
    default:
      return result.error.message();
  }
}

// Why the folder for the file was not to be had, in words for the user.
std::string Reason(const files::FolderResult& result) {
  const std::string where = Shown(result.where);
  switch (result.status) {
    case files::FolderResult::kNotAFolder:
      return where + (result.through_link ? " is a link to " : " is ") + KindWords(result.kind) +
             ", not a folder";
    case files::FolderResult::kMissingTarget:
      return where + " is a link that leads nowhere";
    case files::FolderResult::kForeignLink:
      return where + " is a link that belongs to another user";
    case files::FolderResult::kForeignFolder:
      return "the folder " + where + " belongs to another user";
    default:
      return where + ": " + result.error.message();
  }
}

// The values accepted for writing are a scene that has facts and a count of at least one.
bool Writable(SceneSetting scene, std::int32_t count) {
  return FactsOf(scene).has_value() && count >= 1;
}

}  // namespace

fs::path SettingsPathFor(const fs::path& executable) {
  // Cut after the last separator and append: no separator is added when the name has no folder.
  fs::path result = executable;
  result.replace_filename(kSettingsFileName);
  return result;
}

std::vector<std::uint8_t> EncodeStoredForm(std::span<const std::uint8_t> logical) {
  std::vector<std::uint8_t> stored;
  // Twice the logical size is the most the stored form can take, which happens when every byte is
  // a line feed.
  stored.reserve(logical.size() * 2);
  for (const std::uint8_t byte : logical) {
    if (byte == kLineFeed) stored.push_back(kCarriageReturn);
    stored.push_back(byte);
  }
  return stored;
}

StoredSettings DecodeStoredForm(std::span<const std::uint8_t> stored) {
  StoredFormDecoder decoder;
  for (const std::uint8_t byte : stored) {
    if (!decoder.Feed(byte)) break;
  }
  return decoder.Result();
}

std::optional<StoredSettings> ReadSettingsFile(const fs::path& file) {
  // Only the head of the file is read, so even a huge file costs no more than kSettingsReadLimit
  // bytes.
  const std::optional<files::FileHead> head = files::ReadFileHead(file, kSettingsReadLimit);
  if (!head) return std::nullopt;
  return DecodeStoredForm(head->bytes);
}

Settings SaverRead(const fs::path& file) {
  const std::optional<StoredSettings> stored = ReadSettingsFile(file);
  if (!stored) return Settings{};
  // A file that is too short leaves bytes at -1, and the values are passed on unchecked. For
  // example, high 0x01 and low 0x2C give a ball count of 300.
  return Settings{stored->ModeSetting(), stored->BallCount()};
}

WriteOutcome WriteSettingsFile(const fs::path& file, SceneSetting scene, std::int32_t count) {
  // Bad values, or a name that ends in a separator, are refused before the file system is touched,
  // with the system's invalid-argument message as the reason.
  if (!Writable(scene, count) || !file.has_filename()) {
    return Failure(std::make_error_code(std::errc::invalid_argument).message());
  }
  // A count of 300 is stored as 0x01 then 0x2C, after the scene's digit; the masks drop any bits
  // above the low 16.
  const std::array<std::uint8_t, 3> logical = {
      DigitOf(scene),
      static_cast<std::uint8_t>((count >> 8) & 0xFF),
      static_cast<std::uint8_t>(count & 0xFF),
  };
  const std::vector<std::uint8_t> stored = EncodeStoredForm(logical);
  const files::ReplaceResult result = files::ReplaceRegularFile(file, stored);
  if (result.status != files::ReplaceResult::kReplaced) return Failure(Reason(file, result));
  return WriteOutcome{};
}

WriteOutcome WriteSettingsFile(const SettingsPlace& place, SceneSetting scene, std::int32_t count) {
  // Nothing is made for values that would not be written.
  if (place.in_user_folder && Writable(scene, count)) {
    // The file's parent folder is made and its owner checked before writing; any refusal here
    // returns without calling the writer.
    const files::FolderResult folder = files::MakeOwnFolder(place.write.parent_path());
    if (folder.status != files::FolderResult::kReady) return Failure(Reason(folder));
  }
  return WriteSettingsFile(place.write, scene, count);
}

}  // namespace marulex
