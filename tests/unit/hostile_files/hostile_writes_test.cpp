// What a hostile folder, or another user, can put where the setup dialog saves the settings,
// beside the program or in the user's own folder: the write changes nothing but the settings file,
// and only when that is a regular file the user may write, in a folder of the user's own. Each
// case checks what lies on the disk afterwards: type, rights, owner, bytes.
#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "files/folders.h"
#include "settings/settings_file.h"
#include "settings/settings_place.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/hostile_files/child_process.h"

namespace marulex {
namespace {

namespace fs = std::filesystem;
using testing::kAsExpected;
using testing::kCannotDropRoot;
using testing::kNotHere;
using testing::kOtherGroup;
using testing::kOtherUser;
using testing::kWrongResult;
using testing::RunAsOtherUser;

// An entry as the disk holds it, without following a link.
struct EntryState {
  bool exists = false;
  mode_t mode = 0;  // type and rights
  uid_t owner = 0;
  gid_t group = 0;
  dev_t device = 0;     // a device node's number
  std::string content;  // a file's bytes, a link's target, a folder's names
  bool operator==(const EntryState&) const = default;
};

void PrintTo(const EntryState& s, std::ostream* out) {
  *out << (s.exists ? "" : "missing ") << std::oct << s.mode << std::dec << " " << s.owner << ":"
       << s.group << " dev " << s.device << " '" << s.content << "'";
}

EntryState StateOf(const fs::path& path) {
  EntryState state;
  struct stat entry;
  if (lstat(path.c_str(), &entry) != 0) return state;
  state = {true, entry.st_mode, entry.st_uid, entry.st_gid, entry.st_rdev, ""};
  if (S_ISREG(entry.st_mode)) {
    std::ifstream in(path, std::ios::binary);
    state.content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else if (S_ISLNK(entry.st_mode)) {
    state.content = fs::read_symlink(path).string();
  } else if (S_ISDIR(entry.st_mode)) {
    for (const auto& inside : fs::directory_iterator(path))
      state.content += inside.path().filename().string() + "/";
  }
  return state;
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// An ACL of `path` as text, with numeric ids; "" when it cannot be read.
std::string AclText(const fs::path& path, acl_type_t type) {
  const acl_t acl = acl_get_file(path.c_str(), type);
  if (acl == nullptr) return "";
  char* text = acl_to_any_text(acl, nullptr, ',', TEXT_NUMERIC_IDS);
  std::string result = text != nullptr ? text : "";
  acl_free(text);
  acl_free(acl);
  return result;
}

// False, with errno, when the ACL is refused.
bool SetAcl(const fs::path& path, acl_type_t type, const char* text) {
  const acl_t acl = acl_from_text(text);
  if (acl == nullptr) return false;
  const bool set = acl_set_file(path.c_str(), type, acl) == 0;
  const int error = errno;
  acl_free(acl);
  errno = error;
  return set;
}

std::string PermissionDenied() {
  return std::make_error_code(std::errc::permission_denied).message();
}

// `text` with each %X replaced by what `values` gives for X.
std::string Filled(std::string text, const std::map<char, fs::path>& values) {
  for (const auto& [key, value] : values) {
    const std::string mark = std::string("%") + key;
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
      text.replace(at, mark.size(), value.string());
    }
  }
  return text;
}

// The place of an installed copy's settings, in the user's folder `config`.
SettingsPlace UsersPlace(const fs::path& config) {
  const fs::path file = config / kUserSettingsFolderName / kSettingsFileName;
  return {file, file, true};
}

class HostileWritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Open to every user, so that a child that drops root can reach what lies inside.
    fs::permissions(temp_.path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
  }
  // A fresh folder for one case, holding the settings file's name, and one beside it for what
  // a link may lead to.
  fs::path Fresh(const std::string& name) {
    const fs::path folder = temp_.path() / name;
    fs::create_directories(folder / "elsewhere");
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec |
                                fs::perms::group_read | fs::perms::group_exec);
    return folder;
  }

  const testing::TempFolder temp_{"marulex-hostile-writes"};
};

// Whatever is not a regular file, under the name or where its link leads, is refused with a
// reason that says what it is, and stays exactly as it was; no temporary file remains.
TEST_F(HostileWritesTest, OnlyARegularFileIsEverReplaced) {
  struct Case {
    const char* what;
    // Makes the case in `folder`: the settings file's name, and `other` beside it in elsewhere/.
    std::function<bool(const fs::path& name, const fs::path& other)> make;
    std::string reason;  // %O stands for `other`
  };
  const Case cases[] = {
      {"a link to a FIFO",
       [](const fs::path& name, const fs::path& other) {
         return mkfifo(other.c_str(), 0644) == 0 && symlink(other.c_str(), name.c_str()) == 0;
       },
       "it is a link to %O, which is a named pipe (FIFO), not a file"},
      {"a link to a character device",
       [](const fs::path& name, const fs::path& other) {
         // A node of /dev/null's number, made here: only root may make one.
         return mknod(other.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                symlink(other.c_str(), name.c_str()) == 0;
       },
       "it is a link to %O, which is a device, not a file"},
      {"a link to a folder",
       [](const fs::path& name, const fs::path& other) {
         return fs::create_directory(other) && (WriteBytes(other / "inside", "kept"), true) &&
                symlink(other.c_str(), name.c_str()) == 0;
       },
       "it is a link to %O, which is a folder, not a file"},
      {"a link that leads nowhere",
       [](const fs::path& name, const fs::path& other) {
         return symlink(other.c_str(), name.c_str()) == 0;
       },
       "it is a link to %O, which does not exist"},
      {"a link to itself",
       [](const fs::path& name, const fs::path&) {
         return symlink(name.c_str(), name.c_str()) == 0;
       },
       std::make_error_code(std::errc::too_many_symbolic_link_levels).message()},
      {"a FIFO",
       [](const fs::path& name, const fs::path&) { return mkfifo(name.c_str(), 0644) == 0; },
       "it is a named pipe (FIFO), not a file"},
      {"a socket",
       [](const fs::path& name, const fs::path&) {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         if (name.string().size() >= sizeof address.sun_path) return false;
         name.string().copy(address.sun_path, sizeof address.sun_path - 1);
         const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
         return listener >= 0 &&
                bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
       },
       "it is a socket, not a file"},
      {"a folder",
       [](const fs::path& name, const fs::path&) {
         return fs::create_directory(name) && (WriteBytes(name / "inside", "kept"), true);
       },
       "it is a folder, not a file"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = Fresh("case" + std::to_string(number++));
    const fs::path name = folder / kSettingsFileName;
    const fs::path other = folder / "elsewhere" / "target";
    if (!c.make(name, other)) {
      if (geteuid() != 0 && std::string(c.what).find("device") != std::string::npos) {
        std::cout << "skipped " << c.what << ": only root may make a device node\n";
        continue;
      }
      ADD_FAILURE() << "cannot make the case: " << std::strerror(errno);
      continue;
    }
    const EntryState name_before = StateOf(name);
    const EntryState other_before = StateOf(other);

    const WriteOutcome outcome = WriteSettingsFile(name, SceneSetting::kBoundBalls, 180);
    EXPECT_FALSE(outcome.ok);
    std::string reason = c.reason;
    if (const auto at = reason.find("%O"); at != std::string::npos) {
      reason.replace(at, 2, other.string());
    }
    EXPECT_EQ(outcome.reason, reason);

    EXPECT_EQ(StateOf(name), name_before);
    EXPECT_EQ(StateOf(other), other_before);
    EXPECT_EQ(Names(folder), (std::set<std::string>{kSettingsFileName, "elsewhere"}));
    EXPECT_EQ(Names(folder / "elsewhere").size(), other_before.exists ? 1u : 0u);
  }
}

// Another user's doing, seen as root saves and as an ordinary user saves. Root is needed to be
// two users; without it the cases are skipped.
TEST_F(HostileWritesTest, AnotherUsersFileOrLinkIsNotTheirsToReplace) {
  if (geteuid() != 0) GTEST_SKIP() << "two users are needed: run as root";

  // root's file, 0644, in a folder that the saving user owns: the folder would let them swap
  // the file for their own, but the file is not theirs to write.
  {
    const fs::path folder = Fresh("roots-file");
    const fs::path name = folder / kSettingsFileName;
    WriteBytes(name, "3\x01\x2c");
    fs::permissions(name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    ASSERT_EQ(chown(folder.c_str(), kOtherUser, kOtherGroup), 0);
    const EntryState before = StateOf(name);
    const std::optional<int> outcome = RunAsOtherUser([&] {
      const WriteOutcome written = WriteSettingsFile(name, SceneSetting::kTurnBalls, 999);
      return !written.ok && written.reason == PermissionDenied() ? kAsExpected : kWrongResult;
    });
    EXPECT_EQ(outcome, kAsExpected) << "root's file was not refused with \"Permission denied\"";
    EXPECT_EQ(StateOf(name), before);
    EXPECT_EQ(before.owner, 0u);
    EXPECT_EQ(Names(folder), (std::set<std::string>{kSettingsFileName, "elsewhere"}));
  }

  // A link that another user planted in root's folder (open to all) is not followed by root:
  // it could lead anywhere, to a file only root may write.
  {
    const fs::path folder = Fresh("planted-link");
    const fs::path name = folder / kSettingsFileName;
    const fs::path victim = folder / "elsewhere" / "victim";
    WriteBytes(victim, "root's own");
    fs::permissions(folder, fs::perms::all);
    const std::optional<int> planted = RunAsOtherUser(
        [&] { return symlink(victim.c_str(), name.c_str()) == 0 ? kAsExpected : kWrongResult; });
    ASSERT_EQ(planted, kAsExpected);
    const EntryState link_before = StateOf(name);
    const EntryState victim_before = StateOf(victim);
    const WriteOutcome outcome = WriteSettingsFile(name, SceneSetting::kTurnBalls, 999);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.reason, "it is a link that belongs to another user");
    EXPECT_EQ(StateOf(name), link_before);
    EXPECT_EQ(StateOf(victim), victim_before);
    EXPECT_EQ(link_before.owner, kOtherUser);
  }

  // A link of the folder's owner is theirs to make: root, saving there, follows it and replaces
  // the file it leads to, which stays the owner's.
  {
    const fs::path folder = Fresh("owners-link");
    const fs::path name = folder / kSettingsFileName;
    const fs::path target = folder / "elsewhere" / "settings.bin";
    WriteBytes(target, "3\x01\x2c");
    ASSERT_EQ(chown(target.c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(chown(folder.c_str(), kOtherUser, kOtherGroup), 0);
    const std::optional<int> made = RunAsOtherUser(
        [&] { return symlink(target.c_str(), name.c_str()) == 0 ? kAsExpected : kWrongResult; });
    ASSERT_EQ(made, kAsExpected);
    const WriteOutcome outcome = WriteSettingsFile(name, SceneSetting::kTurnBalls, 180);
    EXPECT_TRUE(outcome.ok) << outcome.reason;
    EXPECT_EQ(StateOf(name).content, target.string());
    const EntryState after = StateOf(target);
    EXPECT_EQ(after.content, std::string("4\x00\xb4", 3));
    EXPECT_EQ(after.owner, kOtherUser);
    EXPECT_EQ(after.group, kOtherGroup);
    EXPECT_EQ(Names(target.parent_path()), std::set<std::string>{"settings.bin"});
  }
}

// A file that replaces another keeps its rights and owner; a new one gets the rights that the
// file-creation mask allows, also at a mask of 000, and is never open to others before it is
// complete.
TEST_F(HostileWritesTest, RightsAreKeptOrFollowTheCreationMask) {
  const fs::path folder = Fresh("rights");
  const fs::path name = folder / kSettingsFileName;
  const mode_t old_mask = umask(027);
  ASSERT_TRUE(WriteSettingsFile(name, SceneSetting::kRandom, 180).ok);
  EXPECT_EQ(StateOf(name).mode & 0777, 0640u);
  ASSERT_EQ(chmod(name.c_str(), 0604), 0);
  ASSERT_TRUE(WriteSettingsFile(name, SceneSetting::kBoundBalls, 180).ok);
  EXPECT_EQ(StateOf(name).mode & 0777, 0604u);
  fs::remove(name);
  umask(0);
  ASSERT_TRUE(WriteSettingsFile(name, SceneSetting::kCorinth, 180).ok);
  EXPECT_EQ(StateOf(name).mode & 0777, 0666u);
  umask(old_mask);
  EXPECT_EQ(StateOf(name).content, std::string("3\x00\xb4", 3));
}

// A file that replaces another keeps its access ACL exactly: a named user's or group's entry
// stays, the mask that the group bits show never becomes the owning group's own right, and a
// default ACL of the folder does not reach the new file.
TEST_F(HostileWritesTest, AFilesAccessAclIsKeptExactly) {
  struct Case {
    const char* what;
    mode_t mode;
    const char* file_acl;        // nullptr: none beyond the mode
    const char* folder_default;  // nullptr: none
  };
  const Case cases[] = {
      {"another user may write", 0644, "u::rw-,u:65534:rw-,g::r--,m::rw-,o::r--", nullptr},
      {"a group's entry beyond the mask", 0640, "u::rw-,g::r--,g:65534:rwx,m::r--,o::---", nullptr},
      {"no ACL, in a folder whose default ACL names a user", 0640, nullptr,
       "u::rwx,u:65534:rw-,g::r-x,m::rwx,o::r-x"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = Fresh("acl" + std::to_string(number++));
    const fs::path name = folder / kSettingsFileName;
    WriteBytes(name, "3\x01\x2c");
    ASSERT_EQ(chmod(name.c_str(), c.mode), 0);
    if (c.file_acl != nullptr && !SetAcl(name, ACL_TYPE_ACCESS, c.file_acl)) {
      if (errno == ENOTSUP) GTEST_SKIP() << "the file system of " << folder << " keeps no ACLs";
      FAIL() << "cannot set the ACL: " << std::strerror(errno);
    }
    if (c.folder_default != nullptr) {
      ASSERT_TRUE(SetAcl(folder, ACL_TYPE_DEFAULT, c.folder_default)) << std::strerror(errno);
    }
    const mode_t mode_before = StateOf(name).mode;
    const std::string acl_before = AclText(name, ACL_TYPE_ACCESS);
    ASSERT_FALSE(acl_before.empty());

    const WriteOutcome outcome = WriteSettingsFile(name, SceneSetting::kTurnBalls, 180);
    ASSERT_TRUE(outcome.ok) << outcome.reason;
    const EntryState after = StateOf(name);
    EXPECT_EQ(after.content, std::string("4\x00\xb4", 3));
    EXPECT_EQ(after.mode, mode_before);
    EXPECT_EQ(AclText(name, ACL_TYPE_ACCESS), acl_before);
    std::cout << c.what << ": mode " << std::oct << (mode_before & 07777) << " -> "
              << (after.mode & 07777) << std::dec << ", ACL " << acl_before << " -> "
              << AclText(name, ACL_TYPE_ACCESS) << "\n";
  }
}

// What a save killed between making its temporary file and renaming it leaves goes at the next
// save: a temporary file of the settings file's own naming that the user owns and that no save
// still works on. Nothing else beside the settings file is ever removed.
TEST_F(HostileWritesTest, TheNextSaveRemovesStaleTemporariesOfItsOwnAndNothingElse) {
  const fs::path folder = Fresh("stale");
  const fs::path name = folder / kSettingsFileName;
  const std::string own = std::string(kSettingsFileName) + ".0123456789abcdef.tmp";
  ASSERT_TRUE(WriteSettingsFile(name, SceneSetting::kRandom, 180).ok);
  struct Entry {
    std::string name;
    std::function<bool(const fs::path&)> make;
    bool removed;
  };
  const auto file = [](const fs::path& path) { return (WriteBytes(path, "1\x00\xb4"), true); };
  const auto file_of_other_user = [](const fs::path& path) {
    WriteBytes(path, "1\x00\xb4");
    return chown(path.c_str(), kOtherUser, kOtherGroup) == 0;
  };
  const fs::path kept_target = folder / "elsewhere" / "target";
  WriteBytes(kept_target, "kept");
  const std::string hex = "0123456789abcde";
  std::vector<Entry> entries = {
      {own, file, true},
      {std::string(kSettingsFileName) + ".fedcba9876543210.tmp", file, true},
      // Another name, or not quite this naming.
      {"Other.ini.0123456789abcdef.tmp", file, false},
      {std::string(kSettingsFileName) + "." + hex + ".tmp", file, false},
      {std::string(kSettingsFileName) + "." + hex + "fa.tmp", file, false},
      {std::string(kSettingsFileName) + ".0123456789ABCDEF.tmp", file, false},
      {std::string(kSettingsFileName) + ".0123456789abcdeg.tmp", file, false},
      {std::string(kSettingsFileName) + ".0123456789abcdef.tmp.old", file, false},
      {std::string(kSettingsFileName) + ".0123456789abcdef", file, false},
      // This naming, but not a stale file of this user's alone.
      {std::string(kSettingsFileName) + ".1111111111111111.tmp",
       [&](const fs::path& path) { return symlink(kept_target.c_str(), path.c_str()) == 0; },
       false},
      {std::string(kSettingsFileName) + ".2222222222222222.tmp",
       [](const fs::path& path) { return fs::create_directory(path); }, false},
      {std::string(kSettingsFileName) + ".3333333333333333.tmp",
       [](const fs::path& path) { return mkfifo(path.c_str(), 0600) == 0; }, false},
      {std::string(kSettingsFileName) + ".4444444444444444.tmp",
       [&](const fs::path& path) { return link(kept_target.c_str(), path.c_str()) == 0; }, false},
  };
  if (geteuid() == 0) {
    entries.push_back(
        {std::string(kSettingsFileName) + ".5555555555555555.tmp", file_of_other_user, false});
  } else {
    std::cout << "not run as root: no file of another user\n";
  }
  // One that a save still works on: its writer holds it locked.
  const std::string in_use = std::string(kSettingsFileName) + ".6666666666666666.tmp";
  entries.push_back({in_use, file, false});
  for (const Entry& entry : entries) {
    ASSERT_TRUE(entry.make(folder / entry.name)) << entry.name << ": " << std::strerror(errno);
  }
  const int held = open((folder / in_use).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  std::map<std::string, EntryState> before;
  for (const Entry& entry : entries)
    before[entry.name] = StateOf(folder / entry.name);
  const EntryState target_before = StateOf(kept_target);

  ASSERT_TRUE(WriteSettingsFile(name, SceneSetting::kBoundBalls, 180).ok);
  close(held);

  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.name);
    if (entry.removed) {
      EXPECT_FALSE(StateOf(folder / entry.name).exists);
    } else {
      EXPECT_EQ(StateOf(folder / entry.name), before[entry.name]);
    }
  }
  EXPECT_EQ(StateOf(kept_target), target_before);
  EXPECT_EQ(StateOf(name).content, std::string("2\x00\xb4", 3));
}

// Saves killed at the moment their temporary file appears: the next save leaves no temporary
// file behind.
TEST_F(HostileWritesTest, NoTemporaryOfKilledSavesOutlivesTheNextSave) {
  const fs::path folder = Fresh("killed");
  const fs::path name = folder / kSettingsFileName;
  const auto temporaries = [&] {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
      count += entry.path().extension() == ".tmp" ? 1 : 0;
    return count;
  };
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
  // Sixty, and more until one is left behind just before the next save (a kill may come after
  // the rename), with a bound.
  constexpr int kKills = 60;
  constexpr int kMaxKills = 1000;
  int kills = 0;
  while ((kills < kKills || temporaries() == 0) && kills < kMaxKills) {
    const pid_t saver = testing::StartInChild([&] {
      for (int i = 0;; ++i)
        WriteSettingsFile(name, SceneSetting{1 + i % 4}, 100 + i);
      return testing::kAsExpected;
    });
    ASSERT_GT(saver, 0);
    alignas(inotify_event) char events[4096];
    bool killed = false;
    while (!killed) {
      const ssize_t got = read(watch, events, sizeof events);
      ASSERT_GT(got, 0);
      for (ssize_t at = 0; at < got && !killed;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->len > 0 && std::string(event->name).ends_with(".tmp")) {
          kill(saver, SIGKILL);
          killed = true;
        }
      }
    }
    waitpid(saver, nullptr, 0);
    ++kills;
  }
  close(watch);
  const int left = temporaries();
  ASSERT_GT(left, 0) << "no save was killed before its rename";
  ASSERT_TRUE(WriteSettingsFile(name, SceneSetting::kTurnBalls, 180).ok);
  EXPECT_EQ(temporaries(), 0) << left << " left by " << kills << " killed saves";
  EXPECT_EQ(StateOf(name).content, std::string("4\x00\xb4", 3));
}

// Another user who may write the folder watches it and, the moment a temporary file appears,
// puts a link to root's file in its place, and plants links at names a temporary file might
// take and at the settings file's own name. However the saves go (the planted links make some
// fail), root's file never changes, no temporary file of the saves remains, and none can be read
// by that user before it holds the whole content, though the mask is 000.
TEST_F(HostileWritesTest, LinksPlantedDuringSavesNeverRedirectTheWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "two users are needed: run as root";
  const fs::path folder = Fresh("race");
  const fs::path name = folder / kSettingsFileName;
  const fs::path victim = folder / "elsewhere" / "victim";
  WriteBytes(victim, "root's own");
  const EntryState victim_before = StateOf(victim);
  fs::permissions(folder, fs::perms::all);

  // `ready` says the watcher watches; closing `stop` ends it.
  int ready[2];
  int stop[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(stop), 0);
  const pid_t planter = testing::StartInChild(testing::AsOtherUser([&] {
    close(stop[1]);
    const int watch = inotify_init1(IN_NONBLOCK);
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0) return kWrongResult;
    [[maybe_unused]] const ssize_t said = write(ready[1], "y", 1);
    int open_temporaries = 0;
    alignas(inotify_event) char events[4096];
    for (int planted = 0;; ++planted) {
      pollfd waiting[2] = {{watch, POLLIN, 0}, {stop[0], POLLIN, 0}};
      if (poll(waiting, 2, -1) < 0) continue;
      if (waiting[1].revents != 0) break;  // the saves are over
      const ssize_t got = read(watch, events, sizeof events);
      if (got <= 0) continue;
      // A guess at a temporary name, and now and then a link at the settings file's own name.
      const std::string guess = name.string() + "." + std::to_string(planted % 4096) + ".tmp";
      symlink(victim.c_str(), guess.c_str());
      if (planted % 16 == 0) symlink(victim.c_str(), name.c_str());
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        const std::string created = event->len > 0 ? event->name : "";
        if (!created.ends_with(".tmp")) continue;
        const fs::path temporary = folder / created;
        // Readable by this user only once it holds the whole content.
        const int peek = open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
        struct stat seen;
        if (peek >= 0 && fstat(peek, &seen) == 0 && seen.st_uid == 0 && seen.st_size < 3) {
          ++open_temporaries;
        }
        if (peek >= 0) close(peek);
        // A link inside a temporary folder, should there be one open to all; and the temporary
        // file swapped for a link to root's file.
        symlink(victim.c_str(), (temporary / kSettingsFileName).c_str());
        const fs::path swap = folder / ("swap-" + std::to_string(planted));
        if (symlink(victim.c_str(), swap.c_str()) == 0) rename(swap.c_str(), temporary.c_str());
      }
    }
    return open_temporaries == 0 ? kAsExpected : kWrongResult;
  }));
  ASSERT_GT(planter, 0);
  close(stop[0]);
  close(ready[1]);
  char said = 0;
  ASSERT_EQ(read(ready[0], &said, 1), 1);

  constexpr int kSaves = 1000;
  const mode_t old_mask = umask(0);
  int written = 0;
  for (int i = 0; i < kSaves; ++i) {
    if (WriteSettingsFile(name, SceneSetting{1 + i % 4}, 100 + i).ok) ++written;
    if (fs::is_symlink(name)) fs::remove(name);  // the folder's owner tidies up
  }
  umask(old_mask);
  close(stop[1]);
  const std::optional<int> planter_outcome = testing::FinishChild(planter);
  close(ready[0]);

  EXPECT_EQ(planter_outcome, kAsExpected) << "a temporary file was open to others";
  EXPECT_EQ(StateOf(victim), victim_before);
  for (const auto& entry : fs::directory_iterator(folder)) {
    const EntryState left = StateOf(entry.path());
    EXPECT_FALSE(S_ISREG(left.mode) && left.owner == 0 && entry.path().extension() == ".tmp")
        << "a temporary file of the saves remains: " << entry.path();
  }
  std::cout << written << " of " << kSaves << " saves went through\n";
}

// In the user's folder, whatever is not a folder where "marulex" should be, or not a regular file
// where the settings file should be, is refused with a reason that names it, and stays exactly as
// it was; nothing is made anywhere, not even where a link leads.
TEST_F(HostileWritesTest, OnlyAFolderOfTheUsersOwnTakesTheUsersFile) {
  struct Case {
    const char* what;
    // Makes the case: `own` is where the folder of the program's own goes, `other` a name beside
    // the user's folder, in elsewhere/.
    std::function<bool(const fs::path& own, const fs::path& other)> make;
    std::string reason;  // %M stands for `own`, %F for the settings file, %O for `other`
  };
  const auto file_in = [](const fs::path& own, const std::function<bool(const fs::path&)>& make) {
    return fs::create_directory(own) && make(own / kSettingsFileName);
  };
  const Case cases[] = {
      {"a link to a FIFO",
       [](const fs::path& own, const fs::path& other) {
         return mkfifo(other.c_str(), 0644) == 0 && symlink(other.c_str(), own.c_str()) == 0;
       },
       "%M is a link to a named pipe (FIFO), not a folder"},
      {"a link to a character device",
       [](const fs::path& own, const fs::path& other) {
         return mknod(other.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                symlink(other.c_str(), own.c_str()) == 0;
       },
       "%M is a link to a device, not a folder"},
      {"a link to a file",
       [](const fs::path& own, const fs::path& other) {
         WriteBytes(other, "kept");
         return symlink(other.c_str(), own.c_str()) == 0;
       },
       "%M is a link to a file, not a folder"},
      {"a link that leads nowhere",
       [](const fs::path& own, const fs::path& other) {
         return symlink(other.c_str(), own.c_str()) == 0;
       },
       "%M is a link that leads nowhere"},
      {"a FIFO",
       [](const fs::path& own, const fs::path&) { return mkfifo(own.c_str(), 0644) == 0; },
       "%M is a named pipe (FIFO), not a folder"},
      {"a file",
       [](const fs::path& own, const fs::path&) {
         WriteBytes(own, "kept");
         return true;
       },
       "%M is a file, not a folder"},
      // In a folder of the user's own, the settings file's own name gets what it gets beside
      // the program.
      {"the file a link to a device",
       [&](const fs::path& own, const fs::path& other) {
         return mknod(other.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                file_in(own, [&](const fs::path& file) {
                  return symlink(other.c_str(), file.c_str()) == 0;
                });
       },
       "it is a link to %O, which is a device, not a file"},
      {"the file a FIFO",
       [&](const fs::path& own, const fs::path&) {
         return file_in(own, [](const fs::path& file) { return mkfifo(file.c_str(), 0644) == 0; });
       },
       "it is a named pipe (FIFO), not a file"},
      {"the file a folder",
       [&](const fs::path& own, const fs::path&) {
         return file_in(own, [](const fs::path& file) { return fs::create_directory(file); });
       },
       "it is a folder, not a file"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path config = Fresh("user" + std::to_string(number++));
    const SettingsPlace place = UsersPlace(config);
    const fs::path own = place.write.parent_path();
    const fs::path other = config / "elsewhere" / "target";
    if (!c.make(own, other)) {
      if (geteuid() != 0 && std::string(c.what).find("device") != std::string::npos) {
        std::cout << "skipped " << c.what << ": only root may make a device node\n";
        continue;
      }
      ADD_FAILURE() << "cannot make the case: " << std::strerror(errno);
      continue;
    }
    const EntryState own_before = StateOf(own);
    const EntryState file_before = StateOf(place.write);
    const EntryState other_before = StateOf(other);

    const WriteOutcome outcome = WriteSettingsFile(place, SceneSetting::kRandom, 46);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.reason, Filled(c.reason, {{'M', own}, {'F', place.write}, {'O', other}}));

    EXPECT_EQ(StateOf(own), own_before);
    EXPECT_EQ(StateOf(place.write), file_before);
    EXPECT_EQ(StateOf(other), other_before);
    EXPECT_EQ(Names(config), (std::set<std::string>{kUserSettingsFolderName, "elsewhere"}));
    EXPECT_EQ(Names(config / "elsewhere").size(), other_before.exists ? 1u : 0u);
  }
}

// The folders missing on the way to the user's file are made for the user alone, whatever the
// file-creation mask; the file itself gets the rights the mask allows, as beside the program.
TEST_F(HostileWritesTest, MissingFoldersOfTheUsersAreMadeForTheUserAlone) {
  const fs::path config = Fresh("made") / "deep" / "config";
  const SettingsPlace place = UsersPlace(config);
  const mode_t old_mask = umask(0);
  const WriteOutcome outcome = WriteSettingsFile(place, SceneSetting::kRandom, 46);
  umask(old_mask);
  ASSERT_TRUE(outcome.ok) << outcome.reason;
  EXPECT_EQ(StateOf(place.write).content, std::string("1\x00\x2e", 3));
  EXPECT_EQ(StateOf(place.write).mode & 0777, 0666u);
  for (const fs::path& folder : {config.parent_path(), config, place.write.parent_path()}) {
    SCOPED_TRACE(folder);
    const EntryState made = StateOf(folder);
    EXPECT_TRUE(S_ISDIR(made.mode));
    EXPECT_EQ(made.mode & 07777, 0700u);
    EXPECT_EQ(made.owner, geteuid());
  }
  // A link of the user's own where the folder goes is theirs to make: followed, and the file
  // goes where it leads.
  const fs::path linked = Fresh("own-link");
  const fs::path target = linked / "elsewhere" / "kept-here";
  fs::create_directory(target);
  ASSERT_EQ(symlink(target.c_str(), (linked / kUserSettingsFolderName).c_str()), 0);
  ASSERT_TRUE(WriteSettingsFile(UsersPlace(linked), SceneSetting::kBoundBalls, 46).ok);
  EXPECT_EQ(StateOf(target / kSettingsFileName).content, std::string("2\x00\x2e", 3));
  EXPECT_TRUE(S_ISLNK(StateOf(linked / kUserSettingsFolderName).mode));
}

// Another user's doing in the user's folder, seen as root saves and as an ordinary user saves.
TEST_F(HostileWritesTest, AnotherUsersFolderOrLinkIsNotTheUsersFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "two users are needed: run as root";

  // root's folder where the ordinary user's "marulex" goes, open to all: the user could write
  // in it, but it is not theirs, and what lies in it may be root's doing.
  {
    const fs::path config = Fresh("roots-folder");
    ASSERT_EQ(chown(config.c_str(), kOtherUser, kOtherGroup), 0);
    const SettingsPlace place = UsersPlace(config);
    fs::create_directory(place.write.parent_path());
    fs::permissions(place.write.parent_path(), fs::perms::all);
    const std::optional<int> outcome = RunAsOtherUser([&] {
      const WriteOutcome written = WriteSettingsFile(place, SceneSetting::kRandom, 46);
      return !written.ok && written.reason == "the folder " + place.write.parent_path().string() +
                                                  " belongs to another user"
                 ? kAsExpected
                 : kWrongResult;
    });
    EXPECT_EQ(outcome, kAsExpected) << "root's folder was taken as the user's";
    EXPECT_EQ(Names(place.write.parent_path()), std::set<std::string>{});
  }

  // In the user's own folder, a settings file of root's is not theirs to replace.
  {
    const fs::path config = Fresh("roots-file-in-users-folder");
    const SettingsPlace place = UsersPlace(config);
    fs::create_directory(place.write.parent_path());
    WriteBytes(place.write, "3\x01\x2c");
    ASSERT_EQ(chown(config.c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(chown(place.write.parent_path().c_str(), kOtherUser, kOtherGroup), 0);
    const EntryState before = StateOf(place.write);
    const std::optional<int> outcome = RunAsOtherUser([&] {
      const WriteOutcome written = WriteSettingsFile(place, SceneSetting::kRandom, 46);
      return !written.ok && written.reason == PermissionDenied() ? kAsExpected : kWrongResult;
    });
    EXPECT_EQ(outcome, kAsExpected) << "root's file was not refused with \"Permission denied\"";
    EXPECT_EQ(StateOf(place.write), before);
    EXPECT_EQ(Names(place.write.parent_path()), std::set<std::string>{kSettingsFileName});
  }

  // A user folder shared with others, as a temporary folder is (XDG_CONFIG_HOME=/tmp): what
  // another user put where root's "marulex" goes, a link or a folder, is not followed or used.
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "a link" : "a folder");
    const fs::path config = Fresh(link ? "shared-link" : "shared-folder");
    fs::permissions(config, fs::perms::all | fs::perms::sticky_bit);
    const SettingsPlace place = UsersPlace(config);
    const fs::path own = place.write.parent_path();
    const fs::path victim = config / "elsewhere";
    const std::optional<int> planted = RunAsOtherUser([&] {
      const bool made = link ? symlink(victim.c_str(), own.c_str()) == 0
                             : mkdir(own.c_str(), 0777) == 0 && chmod(own.c_str(), 0777) == 0;
      return made ? kAsExpected : kWrongResult;
    });
    ASSERT_EQ(planted, kAsExpected);
    const EntryState own_before = StateOf(own);
    const WriteOutcome outcome = WriteSettingsFile(place, SceneSetting::kRandom, 46);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.reason, link ? own.string() + " is a link that belongs to another user"
                                   : "the folder " + own.string() + " belongs to another user");
    EXPECT_EQ(StateOf(own), own_before);
    EXPECT_EQ(Names(victim), std::set<std::string>{});
    if (!link) {
      EXPECT_EQ(Names(own), std::set<std::string>{});
    }
  }
}

// Whether the user may save in a folder is what the system says a save would meet: its rights
// for the user who saves, and a mount made read-only, which holds even for root.
TEST_F(HostileWritesTest, AFolderIsWritableAsASaveWouldFindIt) {
  const fs::path folder = Fresh("writable");
  EXPECT_TRUE(files::MayCreateFilesIn(folder));
  EXPECT_FALSE(files::MayCreateFilesIn(folder / "missing"));
  WriteBytes(folder / "a-file", "");
  EXPECT_FALSE(files::MayCreateFilesIn(folder / "a-file"));

  // Rights, for an ordinary user: root's own folder, a read-only one and one open to all.
  if (geteuid() == 0) {
    const fs::path open = Fresh("open-to-all");
    fs::permissions(open, fs::perms::all);
    const fs::path closed = Fresh("read-only");
    fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec);
    ASSERT_EQ(chown(closed.c_str(), kOtherUser, kOtherGroup), 0);
    const std::optional<int> outcome = RunAsOtherUser([&] {
      return !files::MayCreateFilesIn(folder) && !files::MayCreateFilesIn(closed) &&
                     files::MayCreateFilesIn(open)
                 ? kAsExpected
                 : kWrongResult;
    });
    EXPECT_EQ(outcome, kAsExpected);
  }

  // A read-only bind mount of the program's folder in a private mount namespace: root may not
  // save there either, so an installed copy's settings go to the user's folder, and nothing
  // appears beside the program.
  const fs::path program = Fresh("mounted");
  const fs::path config = Fresh("config-of-root");
  const std::optional<int> outcome = testing::RunInChild([&] {
    // The file system's type is ignored by these calls; "none" rather than none at all keeps
    // valgrind from taking it for a string it cannot read.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(program.c_str(), program.c_str(), "none", MS_BIND, nullptr) != 0 ||
        mount("none", program.c_str(), "none", MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      return kNotHere;
    }
    if (files::MayCreateFilesIn(program) || !files::MayCreateFilesIn(config)) return kWrongResult;
    const SettingsPlace place = ChooseSettingsPlace(program / "marulex", config);
    if (place != UsersPlace(config)) return kWrongResult;
    return WriteSettingsFile(place, SceneSetting::kRandom, 46).ok ? kAsExpected : kWrongResult;
  });
  if (outcome == kNotHere) GTEST_SKIP() << "no private mount namespace to be had here";
  EXPECT_EQ(outcome, kAsExpected);
  EXPECT_EQ(StateOf(UsersPlace(config).write).content, std::string("1\x00\x2e", 3));
  EXPECT_EQ(Names(program), std::set<std::string>{"elsewhere"});
}

}  // namespace
}  // namespace marulex
