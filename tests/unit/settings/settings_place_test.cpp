#include "settings/settings_place.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "files/folders.h"

namespace marulex {

void PrintTo(const SettingsPlace& p, std::ostream* out) {
  *out << "{read " << p.read << ", write " << p.write << (p.in_user_folder ? ", user's" : "")
       << "}";
}

namespace {

namespace fs = std::filesystem;

// An environment variable set (or unset) for as long as this lives.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The program's folder and the files present are as a case says; the user's folder is the
// system's, from the environment the case sets (or none at all).
class FakeFacts final : public SettingsFacts {
 public:
  FakeFacts(fs::path program_folder, bool writable, std::set<fs::path> present, bool has_folder)
      : program_folder_(std::move(program_folder)),
        writable_(writable),
        present_(std::move(present)),
        has_folder_(has_folder) {}
  bool MayWriteIn(const fs::path& folder) const override {
    // Only the program's own folder is ever asked about, never one decided from a name.
    EXPECT_EQ(folder, program_folder_);
    return writable_;
  }
  bool FilePresent(const fs::path& file) const override { return present_.count(file) != 0; }
  fs::path UserConfigFolder() const override {
    return has_folder_ ? files::UserConfigFolder() : fs::path();
  }

 private:
  fs::path program_folder_;
  bool writable_;
  std::set<fs::path> present_;
  bool has_folder_;
};

fs::path DatabaseHome() {
  const passwd* entry = ::getpwuid(::geteuid());
  return entry != nullptr && entry->pw_dir != nullptr ? fs::path(entry->pw_dir) : fs::path();
}

TEST(SettingsPlaceTest, BesideTheProgramWhereTheUserMaySaveElseInTheUsersFolder) {
  const fs::path B = "/opt/marulex/Marulex.ini";             // beside the program
  const fs::path U = "/home/u/.config/marulex/Marulex.ini";  // the user's
  const fs::path S = "/srv/cfg/marulex/Marulex.ini";         // the user's, by XDG_CONFIG_HOME
  const fs::path D = DatabaseHome() / ".config/marulex/Marulex.ini";  // by the user database
  // XDG_CONFIG_HOME and HOME; nullopt: unset.
  struct Environment {
    std::optional<std::string> xdg, home;
  };
  const Environment usual{std::nullopt, "/home/u"};
  struct Case {
    const char* what;
    bool writable;               // the program's folder, for this user
    std::set<fs::path> present;  // the files that are there
    Environment environment;
    fs::path read, write;
    bool in_user_folder;
    fs::path executable = "/opt/marulex/marulex";
    bool has_folder = true;  // the system names a folder of the user's
  };
  const Case cases[] = {
      // A copy of the user's own: as ever, beside the program, whatever the user's folder holds.
      {"writable, no file", true, {}, usual, B, B, false},
      {"writable, a file beside", true, {B}, usual, B, B, false},
      {"writable, a user's file too", true, {B, U}, usual, B, B, false},
      {"writable, no folder part", true, {}, usual, "Marulex.ini", "Marulex.ini", false, "marulex"},
      // An installed copy: the user's file is written; read when present, else the one beside.
      {"read-only, a user's file", false, {U}, usual, U, U, true},
      {"read-only, both files", false, {U, B}, usual, U, U, true},
      {"read-only, only a file beside", false, {B}, usual, B, U, true},
      {"read-only, neither file", false, {}, usual, U, U, true},
      // Where the user's folder is.
      {"XDG_CONFIG_HOME empty", false, {}, {"", "/home/u"}, U, U, true},
      {"XDG_CONFIG_HOME relative", false, {}, {"conf", "/home/u"}, U, U, true},
      {"XDG_CONFIG_HOME set", false, {}, {"/srv/cfg", "/home/u"}, S, S, true},
      {"XDG_CONFIG_HOME set, with a slash", false, {}, {"/srv/cfg/", "/home/u"}, S, S, true},
      {"HOME unset", false, {}, {std::nullopt, std::nullopt}, D, D, true},
      {"HOME relative", false, {}, {std::nullopt, "home/u"}, D, D, true},
      // No folder of the user's to be had: beside the program, whose write then says why not.
      {"no user's folder", false, {B}, usual, B, B, false, "/opt/marulex/marulex", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScopedVariable xdg("XDG_CONFIG_HOME", c.environment.xdg);
    const ScopedVariable home("HOME", c.environment.home);
    const fs::path folder = c.executable.has_parent_path() ? c.executable.parent_path() : ".";
    const FakeFacts facts(folder, c.writable, c.present, c.has_folder);
    EXPECT_EQ(ChooseSettingsPlace(c.executable, facts),
              (SettingsPlace{c.read, c.write, c.in_user_folder}));
  }
}

}  // namespace
}  // namespace marulex
