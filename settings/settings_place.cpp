/*
 * Decides which settings file is read and which is written, from the program's path and three
 * facts about the system that SettingsFacts supplies. SystemFacts answers them from the live file
 * system for the second overload.
 */
#include "settings/settings_place.h"

#include <system_error>

#include "files/folders.h"
#include "settings/settings_file.h"

namespace marulex {
namespace {

namespace fs = std::filesystem;

class SystemFacts final : public SettingsFacts {
 public:
  explicit SystemFacts(fs::path user_config_folder)
      : user_config_folder_(std::move(user_config_folder)) {}
  bool MayWriteIn(const fs::path& folder) const override { return files::MayCreateFilesIn(folder); }
  bool FilePresent(const fs::path& file) const override {
    std::error_code error;
    // The error_code overload turns a failed query into false instead of throwing.
    return fs::is_regular_file(file, error);
  }
  fs::path UserConfigFolder() const override { return user_config_folder_; }

 private:
  fs::path user_config_folder_;
};

}  // namespace

SettingsPlace ChooseSettingsPlace(const fs::path& executable, const SettingsFacts& facts) {
  const fs::path beside = SettingsPathFor(executable);
  // A path with no folder part is judged by the current folder.
  const fs::path program_folder = beside.has_parent_path() ? beside.parent_path() : fs::path(".");
  if (facts.MayWriteIn(program_folder)) return {beside, beside, false};
  const fs::path config = facts.UserConfigFolder();
  // With no user folder, the file beside the program is kept, so the later write fails there and
  // reports it.
  if (config.empty()) return {beside, beside, false};
  const fs::path own = config / kUserSettingsFolderName / kSettingsFileName;
  // The user's own file wins whenever present. For example, own absent and beside present reads
  // beside but still writes own.
  const bool read_beside = !facts.FilePresent(own) && facts.FilePresent(beside);
  return {read_beside ? beside : own, own, true};
}

SettingsPlace ChooseSettingsPlace(const fs::path& executable, const fs::path& user_config_folder) {
  return ChooseSettingsPlace(executable, SystemFacts(user_config_folder));
}

}  // namespace marulex
