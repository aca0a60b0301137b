// What a hostile folder, or another user, can put where the setup dialog saves the settings: the
// write changes nothing but the settings file, and only when that is a regular file the user may
// write. Each case checks what lies on the disk afterwards: type, rights, owner, bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "settings/settings_file.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/hostile_files/child_process.h"

namespace marulex {
namespace {

namespace fs = std::filesystem;
using testing::kAsExpected;
using testing::kCannotDropRoot;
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

std::string PermissionDenied() {
  return std::make_error_code(std::errc::permission_denied).message();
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

}  // namespace
}  // namespace marulex
