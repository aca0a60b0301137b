// The Qt backend's own translations, where they can go wrong: the present region, the count
// field's length limit, X window ids, the preview lock, the registry stand-in, and the message
// boxes the setup dialog shows (on Qt's offscreen platform, driven through the real entry).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

#include "platform/posix/process_lock.h"
#include "platform/posix/registry_stand_in.h"
#include "platform/qt/present_region.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/setup_dialog.h"
#include "platform/qt/x_windows.h"
#include "scene/animation.h"
#include "scene/atlas.h"
#include "shell/entry.h"
#include "shell/opt_dialog.h"
#include "tests/support/temp_folder.h"

namespace marulex::qt {
namespace {

namespace fs = std::filesystem;
using marulex::testing::TempFolder;
// The Linux services that the backend runs on.
using posix::kRegistryFileVariable;
using posix::kSystemRegistryFile;
using posix::LockFileName;
using posix::LockFolder;
using posix::LockOutcome;
using posix::OpenUsersKeyIn;
using posix::ProcessLock;
using posix::RegistryFilePath;
using posix::TakeLockIn;
using posix::TakeProcessLock;

QRegion United(const std::vector<Rect>& rects) {
  QRegion region;
  for (const Rect& r : rects)
    region += QRect(r.x, r.y, r.width, r.height);
  return region;
}

TEST(PresentRegion, CoversExactlyThePresentedRectangles) {
  const std::vector<std::vector<Rect>> cases = {
      {},
      {{0, 0, 8, 8}},
      {{0, 0, 16, 8}, {32, 0, 8, 8}, {8, 8, 8, 8}, {0, 16, 40, 8}},  // rows from the top
      {{0, 0, 8, 8}, {8, 0, 8, 8}},                                  // touching: united
      {{10, 10, 20, 20}, {0, 0, 15, 15}},                            // overlapping, unsorted
      {{0, 0, 8, 8}, {0, 4, 8, 8}},                                  // overlapping bands
      {{0, 0, 8, 0}, {4, 4, 8, 8}},                                  // an empty one
      {{0, 0, 8, 8}, {16, 0, 8, 8}, {0, 8, 8, 8}, {16, 8, 8, 8}, {0, 16, 8, 3}},  // joinable
      {{0, 0, 8, 8}, {0, 8, 8, 8}, {0, 24, 8, 8}},  // a gap between bands
  };
  PresentRegion present;
  for (const auto& rects : cases) {
    // The same pixels; Qt's == compares how a region is cut into rectangles.
    EXPECT_TRUE(present.Set(rects).xored(United(rects)).isEmpty()) << rects.size() << " pieces";
  }
}

TEST(PresentRegion, CoversWhatTheAnimationReports) {
  const Surface atlas = LoadAtlas();
  for (const std::int32_t mode : {2, 3, 4}) {
    Animation animation(403, 257, SceneSetting{mode}, 200, 7, atlas);
    PresentRegion present;
    for (int tick = 0; tick < 30; ++tick) {
      animation.Timer1Timer();
      const QRegion changed = United(animation.Changed());
      const QRegion& region = present.Set(animation.Changed());
      ASSERT_TRUE(region.xored(changed).isEmpty()) << "mode " << mode << " tick " << tick;
    }
  }
}

// The count field as the user types into it, with the limit of 4 characters.
class CountField : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "qt_backend_test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() { delete app_; }
  static inline QApplication* app_ = nullptr;
  void SetUp() override {
    field_.setValidator(&limit_);
    QObject::connect(&field_, &QLineEdit::textChanged,
                     [this](const QString& now) { limit_.SetCurrent(now); });
  }
  void SetByProgram(const char* text) {
    limit_.SetCurrent(QString::fromUtf8(text));
    field_.setText(QString::fromUtf8(text));
  }
  LengthLimit limit_{4};
  QLineEdit field_;
};

TEST_F(CountField, TypingAndPastingStopAtTheLimit) {
  struct Case {
    const char* before;
    int cursor;
    const char* typed;   // typed key by key
    const char* pasted;  // inserted at once
    const char* after;
  };
  const Case cases[] = {
      {"", 0, "123456", nullptr, "1234"},
      {"", 0, nullptr, "123456", "1234"},
      {"12", 1, nullptr, "999", "1992"},
      {"1234", 4, "5", nullptr, "1234"},
      {"65535", 5, "1", nullptr, "65535"},  // longer from the program: stays, cannot grow
      {"65535", 5, nullptr, "9", "65535"},
      {"65535", 5, "\b", nullptr, "6553"},  // but it can shrink
      {"65535", 5, "\b9", nullptr, "6553"},
      {"65535", 5, "\b\b9", nullptr, "6559"},
  };
  for (const Case& c : cases) {
    SetByProgram(c.before);
    field_.setCursorPosition(c.cursor);
    if (c.typed != nullptr) {
      for (const char* key = c.typed; *key != '\0'; ++key) {
        if (*key == '\b') {
          QTest::keyClick(&field_, Qt::Key_Backspace);
        } else {
          QTest::keyClick(&field_, *key);
        }
      }
    }
    if (c.pasted != nullptr) field_.insert(QString::fromUtf8(c.pasted));
    EXPECT_EQ(field_.text().toStdString(), c.after)
        << c.before << " + " << (c.typed ? c.typed : c.pasted);
  }
}

TEST(XWindows, HandlesThatNameNoXWindow) {
  EXPECT_EQ(XWindowFromHandle(0), std::nullopt);
  EXPECT_EQ(XWindowFromHandle(0x20000000u), std::nullopt);
  EXPECT_EQ(XWindowFromHandle(0x100000000u + 0x3A1u), std::nullopt);  // not cut to 32 bits
  EXPECT_EQ(XWindowFromHandle(~WindowHandle{0}), std::nullopt);       // a negative number
  EXPECT_EQ(XWindowFromHandle(0x3A1u), 0x3A1u);
  EXPECT_EQ(XWindowFromHandle(0x1FFFFFFFu), 0x1FFFFFFFu);
}

TEST(PreviewLock, HeldUntilItsHolderLetsGo) {
  const TempFolder folder;
  const ProcessLock first = TakeLockIn(folder.path(), "Pevrand@:0");
  ASSERT_EQ(first.outcome, LockOutcome::kTaken);
  EXPECT_EQ(TakeLockIn(folder.path(), "Pevrand@:0").outcome, LockOutcome::kHeldElsewhere);
  const ProcessLock other_display = TakeLockIn(folder.path(), "Pevrand@:1");
  EXPECT_EQ(other_display.outcome, LockOutcome::kTaken);
  ::close(other_display.fd);
  ::close(first.fd);
  // The file stays, the lock does not.
  const ProcessLock again = TakeLockIn(folder.path(), "Pevrand@:0");
  EXPECT_EQ(again.outcome, LockOutcome::kTaken);
  ::close(again.fd);
  EXPECT_EQ(fs::status(folder.path() / "Pevrand@:0").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(PreviewLock, OneLockPerDisplayForAllItsScreens) {
  const struct {
    const char* display;
    const char* file;
  } cases[] = {
      {":0", "Pevrand@:0"},
      {":0.1", "Pevrand@:0"},
      {"unix:0.0", "Pevrand@:0"},
      {":12", "Pevrand@:12"},
      {"remote:10.2", "Pevrand@remote:10"},
      {"/tmp/launch-x/org.x:0", "Pevrand@_tmp_launch-x_org.x:0"},
      {"", "Pevrand"},
      {nullptr, "Pevrand"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LockFileName("Pevrand", c.display), c.file) << (c.display ? c.display : "none");
  }
}

// The variables that say where the lock lives, set for one test and restored afterwards, and a
// home of the test's own, so that no test touches the real one.
class LockFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
    ::setenv("HOME", home_.path().c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }
  static fs::perms ModeOf(const fs::path& path) { return fs::symlink_status(path).permissions(); }

  static constexpr const char* kVariables[] = {"XDG_RUNTIME_DIR", "XDG_STATE_HOME", "HOME",
                                               "DISPLAY"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
  const TempFolder home_{"marulex-lock-home"};
};

TEST_F(LockFolderTest, IsTheRuntimeFolderOrAPrivateOneInTheUsersStateFolder) {
  const TempFolder runtime("marulex-runtime");
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  EXPECT_EQ(LockFolder(), runtime.path());

  // Without it, in the state folder: each missing folder made for the user alone.
  ::unsetenv("XDG_RUNTIME_DIR");
  const fs::path state_home = home_.path() / "state";
  ::setenv("XDG_STATE_HOME", state_home.c_str(), 1);
  EXPECT_EQ(LockFolder(), state_home / "marulex");
  EXPECT_EQ(ModeOf(state_home), fs::perms::owner_all);
  EXPECT_EQ(ModeOf(state_home / "marulex"), fs::perms::owner_all);
  ::unsetenv("XDG_STATE_HOME");
  const fs::path usual = home_.path() / ".local" / "state" / "marulex";
  EXPECT_EQ(LockFolder(), usual);
  EXPECT_EQ(ModeOf(usual), fs::perms::owner_all);

  // A runtime folder that others may write, or a name that is not a full path, is not used.
  fs::permissions(runtime.path(), fs::perms::all);
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  EXPECT_EQ(LockFolder(), usual);
  ::setenv("XDG_RUNTIME_DIR", "run", 1);
  EXPECT_EQ(LockFolder(), usual);
}

// A lock folder that someone else could have made or may write, or a link in its place, is no
// place for the lock: there is then none, and nothing is made in it. (The preview then runs
// without the lock.)
TEST_F(LockFolderTest, NoFolderThatSomeoneElseMayWriteOrOwn) {
  const fs::path state_home = home_.path() / "state";
  const fs::path folder = state_home / "marulex";
  ::setenv("XDG_STATE_HOME", state_home.c_str(), 1);
  const TempFolder elsewhere("marulex-lock-elsewhere");
  const struct {
    const char* what;
    std::function<bool()> make;
  } cases[] = {
      {"open to all",
       [&] { return ::mkdir(folder.c_str(), 0700) == 0 && ::chmod(folder.c_str(), 0777) == 0; }},
      {"open to its group",
       [&] { return ::mkdir(folder.c_str(), 0700) == 0 && ::chmod(folder.c_str(), 0770) == 0; }},
      {"a link to a private folder",
       [&] { return ::symlink(elsewhere.path().c_str(), folder.c_str()) == 0; }},
      {"another user's",
       [&] {
         return ::geteuid() == 0 && ::mkdir(folder.c_str(), 0700) == 0 &&
                ::chown(folder.c_str(), 65534, 65534) == 0;
       }},
  };
  fs::create_directories(state_home);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    if (!c.make()) {
      std::cout << "skipped " << c.what << ": needs root\n";
      continue;
    }
    EXPECT_EQ(LockFolder(), fs::path());
    EXPECT_EQ(TakeProcessLock("Pevrand", ":0").outcome, LockOutcome::kUnavailable);
    EXPECT_EQ(TakeLockIn(folder, "Pevrand@:0").outcome, LockOutcome::kUnavailable);
    EXPECT_TRUE(fs::is_empty(fs::is_symlink(folder) ? elsewhere.path() : folder));
  }
}

// Whatever lies at the lock's place is not followed, not waited on and not changed, and
// nothing is made or locked elsewhere; there is then no lock.
TEST(PreviewLock, NothingAtItsPlaceIsFollowedOrWaitedOn) {
  const TempFolder folder;
  const TempFolder elsewhere("marulex-lock-elsewhere");
  const fs::path place = folder.path() / "Pevrand@:0";
  const fs::path target = elsewhere.path() / "target";
  const struct {
    const char* what;
    std::function<bool()> make;
  } cases[] = {
      {"a link to a file",
       [&] {
         std::ofstream(target) << "kept";
         return ::symlink(target.c_str(), place.c_str()) == 0;
       }},
      {"a link to nothing", [&] { return ::symlink(target.c_str(), place.c_str()) == 0; }},
      {"a FIFO", [&] { return ::mkfifo(place.c_str(), 0600) == 0; }},
      {"a folder", [&] { return ::mkdir(place.c_str(), 0700) == 0; }},
      {"another user's file",
       [&] {
         std::ofstream(place) << "";
         return ::geteuid() == 0 && ::chown(place.c_str(), 65534, 65534) == 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(place);
    fs::remove_all(target);
    if (!c.make()) {
      std::cout << "skipped " << c.what << ": needs root\n";
      continue;
    }
    const auto place_before = fs::symlink_status(place);
    const bool target_existed = fs::exists(target);
    EXPECT_EQ(TakeLockIn(folder.path(), "Pevrand@:0").outcome, LockOutcome::kUnavailable);
    EXPECT_EQ(fs::symlink_status(place).type(), place_before.type());
    EXPECT_EQ(fs::symlink_status(place).permissions(), place_before.permissions());
    EXPECT_EQ(fs::exists(target), target_existed) << "made through the link";
    if (target_existed) {
      std::ifstream in(target);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
      const int fd = ::open(target.c_str(), O_RDONLY);
      EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "locked through the link";
      ::close(fd);
    }
  }
}

// The platform's one step: a second preview on the same display, whichever screen, is refused;
// one on another display is not, and neither is one where no lock can be had.
TEST_F(LockFolderTest, APreviewIsRefusedOnlyWhileAnotherHoldsItsDisplay) {
  const TempFolder runtime("marulex-runtime");
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  ::setenv("DISPLAY", ":42", 1);
  QtPlatform first("marulex");
  EXPECT_TRUE(first.CreateHeldMutex("Pevrand"));
  {
    QtPlatform second("marulex");
    EXPECT_FALSE(second.CreateHeldMutex("Pevrand"));
    ::setenv("DISPLAY", ":42.1", 1);
    QtPlatform other_screen("marulex");
    EXPECT_FALSE(other_screen.CreateHeldMutex("Pevrand"));
    ::setenv("DISPLAY", ":43", 1);
    QtPlatform other_display("marulex");
    EXPECT_TRUE(other_display.CreateHeldMutex("Pevrand"));
  }
  ::setenv("DISPLAY", ":42", 1);
  fs::permissions(runtime.path(), fs::perms::all);
  ::setenv("XDG_STATE_HOME", "state", 1);
  ::setenv("HOME", "home", 1);
  QtPlatform nowhere("marulex");
  EXPECT_TRUE(nowhere.CreateHeldMutex("Pevrand"));
}

TEST(RegistryStandIn, ReadsTheKeyUnderHkeyUsers) {
  const TempFolder folder;
  const fs::path file = folder.path() / "registry.reg";
  std::ofstream(file) << "REGEDIT4\n\n[HKEY_USERS\\.Default\\Control Panel\\Desktop]\n"
                         "\"ScreenSaveUsePassword\"=dword:00000001\n";
  const auto key = OpenUsersKeyIn(file, "\\.Default\\Control Panel\\Desktop");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->Read("ScreenSaveUsePassword"), (RegistryValue{RegistryValue::kDword, 1}));
  EXPECT_NE(OpenUsersKeyIn(file, ".Default\\Control Panel\\Desktop"), nullptr);
  EXPECT_EQ(OpenUsersKeyIn(file, "\\.Default\\Control Panel\\Mouse"), nullptr);
  EXPECT_EQ(OpenUsersKeyIn(folder.path() / "missing.reg", "\\.Default"), nullptr);

  ::setenv(kRegistryFileVariable, file.c_str(), 1);
  EXPECT_EQ(RegistryFilePath(), file);
  ::setenv(kRegistryFileVariable, "", 1);
  EXPECT_EQ(RegistryFilePath(), fs::path(kSystemRegistryFile));
}

// The real platform and entry on the offscreen platform, with the program "living" in a folder
// of the test's choosing, and the user's folder for settings too (none unless given, so that no
// test reaches the real one).
class OffscreenPlatform final : public QtPlatform {
 public:
  explicit OffscreenPlatform(fs::path executable, fs::path user_config = {})
      : QtPlatform("marulex"),
        executable_(std::move(executable)),
        user_config_(std::move(user_config)) {}
  fs::path ExecutablePath() override { return executable_; }
  fs::path UserConfigFolder() override { return user_config_; }
  std::unique_ptr<SetupDialogWindow> CreateSetupDialog(const DialogLayout& layout,
                                                       SetupDialogEvents& events) override {
    auto window = QtPlatform::CreateSetupDialog(layout, events);
    QTimer::singleShot(0, [this] { user(); });
    return window;
  }
  std::function<void()> user;  // runs once the dialog's loop runs

  // The screen as this test says, once the application object exists.
  Rect VirtualScreen() override {
    const Rect real = QtPlatform::VirtualScreen();
    if (on_application) std::exchange(on_application, nullptr)();
    return screen.value_or(real);
  }
  std::optional<Rect> screen;
  std::function<void()> on_application;

 private:
  fs::path executable_;
  fs::path user_config_;
};

struct BoxSeen {
  std::string text;
  std::string caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  bool operator==(const BoxSeen&) const = default;
};

// The message box that comes up next, seen and dismissed as soon as the loop runs.
void SeeNextBox(BoxSeen& seen) {
  QTimer::singleShot(0, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    seen = {box->text().toStdString(), box->windowTitle().toStdString(), box->icon(),
            static_cast<int>(box->buttons().size())};
    box->accept();
  });
}

// Clicks OK with `typed` in the count field and returns the message box that comes up.
BoxSeen OkWithCount(const char* typed) {
  QWidget* dialog = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->windowTitle() == "Setup" && window->isVisible()) dialog = window;
  }
  if (dialog == nullptr) return {};
  auto* field = dialog->findChild<QLineEdit*>("Edit1");
  auto* ok = dialog->findChild<QPushButton*>("Button1");
  field->selectAll();
  field->insert(QString::fromUtf8(typed));
  BoxSeen seen;
  SeeNextBox(seen);
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_TRUE(dialog->isVisible()) << "the dialog closed";
  return seen;
}

void Cancel() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* cancel = window->findChild<QPushButton*>("Button2")) cancel->click();
  }
}

TEST(SetupDialogMessages, SayWhatIsWrongAndKeepTheDialog) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const TempFolder folder;
  const fs::path missing_folder = folder.path() / "gone";
  // An installed copy's user folder for settings where a file stands.
  const fs::path not_a_folder = folder.path() / "config";
  std::ofstream(not_a_folder) << "kept";
  struct Case {
    fs::path executable;
    const char* typed;
    BoxSeen box;
    fs::path user_config = {};
  };
  const Case cases[] = {
      {folder.path() / "marulex", "12a", {kNotIntegerMessage, "Marulex", QMessageBox::NoIcon, 1}},
      {folder.path() / "marulex", "0", {kBelowOneMessage, "Marulex", QMessageBox::NoIcon, 1}},
      {missing_folder / "marulex",
       "180",
       {"The settings could not be saved to " + (missing_folder / "Marulex.ini").string() +
            ": No such file or directory.",
        "Marulex", QMessageBox::Critical, 1}},
      {missing_folder / "marulex",
       "180",
       {"The settings could not be saved to " +
            (not_a_folder / "marulex" / "Marulex.ini").string() + ": " + not_a_folder.string() +
            " is a file, not a folder.",
        "Marulex", QMessageBox::Critical, 1},
       not_a_folder},
  };
  for (const Case& c : cases) {
    OffscreenPlatform platform(c.executable, c.user_config);
    BoxSeen seen;
    platform.user = [&] {
      seen = OkWithCount(c.typed);
      Cancel();
    };
    const std::vector<std::string> arguments = {"marulex", "/c"};
    EXPECT_EQ(RunMarulex(arguments, platform), 0);
    EXPECT_EQ(seen, c.box) << c.typed << ": " << seen.text;
    EXPECT_FALSE(fs::exists(folder.path() / "Marulex.ini"));
  }
}

// The saver on a screen larger than the memory allows: the error display says so in plain words.
TEST(SaverErrors, AScreenTooLargeForTheMemorySaysSo) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const TempFolder folder;
  OffscreenPlatform platform(folder.path() / "marulex");
  platform.screen = Rect{0, 0, 2147483647, 2147483647};
  BoxSeen seen;
  platform.on_application = [&] { SeeNextBox(seen); };
  const std::vector<std::string> arguments = {"marulex", "/s"};
  EXPECT_EQ(RunMarulex(arguments, platform), 0);
  EXPECT_EQ(seen, (BoxSeen{"Not enough memory for a window of 2147483647 x 2147483647 pixels.",
                           "Marulex", QMessageBox::Critical, 1}))
      << seen.text;
}

}  // namespace
}  // namespace marulex::qt
