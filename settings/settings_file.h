// The settings file Marulex.ini (beside the executable, or in the user's folder for settings:
// settings_place.h says which): three logical bytes (the scene character, then the ball count
// high byte first), kept in the Windows text convention on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "scene/scene_setting.h"
#include "settings/settings_place.h"

namespace marulex {

inline constexpr char kSettingsFileName[] = "Marulex.ini";

inline constexpr std::int32_t kDefaultBallCount = 180;

// The values the saver plays with; these are also the defaults when no file is present.
struct Settings {
  SceneSetting ModeSetting = kDefaultSceneSetting;
  std::int32_t BallCount = kDefaultBallCount;
  bool operator==(const Settings&) const = default;
};

// Each byte as read: 0..255, or -1 when none is left.
struct StoredSettings {
  std::int32_t scene = -1;
  std::int32_t high = -1;
  std::int32_t low = -1;
  bool operator==(const StoredSettings&) const = default;

  // What the bytes stand for, as both readers take them (a missing byte counts as -1).
  SceneSetting ModeSetting() const { return SceneSettingOfDigit(scene); }
  std::int32_t BallCount() const { return high * 256 + low; }
};

// The settings file's full name: the executable's folder followed by "Marulex.ini".
std::filesystem::path SettingsPathFor(const std::filesystem::path& executable);

// Pure conversions between the logical bytes and the stored form (0x0A stored as 0x0D 0x0A;
// reading stops at 0x1A and drops every 0x0D).
std::vector<std::uint8_t> EncodeStoredForm(std::span<const std::uint8_t> logical);
StoredSettings DecodeStoredForm(std::span<const std::uint8_t> stored);  // first three logical bytes

// At most this many stored bytes are read. The three logical bytes lie within the first 3 to 5
// stored bytes of every file this program writes; a file whose third logical byte comes later
// (after thousands of 0x0D bytes) reads as if it ended here.
inline constexpr std::size_t kSettingsReadLimit = 4096;

// nullopt when no regular file is present under the name (a link to one counts), or it cannot
// be opened or read at once (both readers then fall back on the defaults). A folder, FIFO,
// socket, device or dangling link counts as no file, and so does a file whose open or read
// would wait; neither an open nor a read ever waits. Reads at most kSettingsReadLimit bytes.
std::optional<StoredSettings> ReadSettingsFile(const std::filesystem::path& file);

// The saver's read: the stored values as they stand, or the defaults.
Settings SaverRead(const std::filesystem::path& file);

struct WriteOutcome {
  bool ok = true;
  // On failure, why, in words for the user: the system's own ("Permission denied"), or what lies
  // under the name ("it is a link to /dev/null, which is a device, not a file").
  std::string reason;
};

// Writes scene (1 to 4) and count (1..65535; only its low 16 bits are stored) in the stored form.
// Only a regular file is ever replaced, atomically and flushed to the disk, or a new one made
// when nothing is under the name: on failure the old file, if any, is left exactly as it was and
// no temporary file remains. Refused without touching anything: a scene or count outside those
// ranges, a name that ends in a separator, a name (or link target) that holds a folder, a device,
// a FIFO or a socket, a link that leads nowhere or that another user planted, and an existing
// file that the user may not write or that was made read-only. A link to a regular file is
// followed: that file is replaced and the link kept.
WriteOutcome WriteSettingsFile(const std::filesystem::path& file, SceneSetting scene,
                               std::int32_t count);

// As above, into the file that `place` names for writing. In the user's folder the missing
// folders on the way are made first (files::MakeOwnFolder): a folder there that is not the
// user's own, or a link of someone else's at its name, is refused as such a file would be, and
// nothing is written anywhere.
WriteOutcome WriteSettingsFile(const SettingsPlace& place, SceneSetting scene, std::int32_t count);

}  // namespace marulex
