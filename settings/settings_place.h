// Where the settings file lives: beside the program wherever its user may save there (a copy of
// one's own, a build tree), else in the user's own folder for settings (an installed copy, in a
// folder only an administrator may change). The one place that decides which file is read and
// which is written; the system's facts come in through SettingsFacts.
#pragma once

#include <filesystem>

namespace marulex {

// The folder of the program's own in the user's folder for settings, as each system names such.
#ifdef _WIN32
inline constexpr char kUserSettingsFolderName[] = "Marulex";
#else
inline constexpr char kUserSettingsFolderName[] = "marulex";
#endif

// What the choice needs to know of the system.
class SettingsFacts {
 public:
  // Whether this user may create and replace files in `folder`, as a save there would find out.
  virtual bool MayWriteIn(const std::filesystem::path& folder) const = 0;
  // Whether a file, not a folder, is present under `file` (a link to one counts).
  virtual bool FilePresent(const std::filesystem::path& file) const = 0;
  // The user's own folder for programs' settings; empty when the system names none.
  virtual std::filesystem::path UserConfigFolder() const = 0;

 protected:
  ~SettingsFacts() = default;
};

struct SettingsPlace {
  std::filesystem::path read;   // the file both readers read (its absence gives the defaults)
  std::filesystem::path write;  // the file OK writes
  // `write` lies in the user's folder, whose missing folders the write makes.
  bool in_user_folder = false;
  bool operator==(const SettingsPlace&) const = default;
};

// For the program at `executable`:
// - where the user may save in its folder, Marulex.ini there is read and written;
// - elsewhere Marulex.ini in the user's folder for settings is written, and read when present;
//   when it is not, Marulex.ini beside the program is read if present (an administrator's
//   default for everybody), else the user's, which gives the defaults;
// - where the system names no folder of the user's, as in the first case: the write then fails
//   and says so.
SettingsPlace ChooseSettingsPlace(const std::filesystem::path& executable,
                                  const SettingsFacts& facts);

// As above, with the running system's facts and the user's folder for settings as given (the
// platform's, which tests replace).
SettingsPlace ChooseSettingsPlace(const std::filesystem::path& executable,
                                  const std::filesystem::path& user_config_folder);

}  // namespace marulex
