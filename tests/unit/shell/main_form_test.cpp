/*
 * Drives the whole shell through `RunMarulex` on a `FakePlatform`. The tests cover command lines,
 * the saver and preview windows, what input ends the saver, the password flag and check, password
 * change, settings files, memory errors and the default title. Each test sets the fake's fields,
 * then puts its own user and system actions into `while_running`, which runs inside the message
 * loop once the window exists. Afterwards it reads back what the program left: the call log, the
 * errors shown, `quit` and the cursor counter. `Services` stands in for the system password
 * library, as plain functions that record their calls in static fields.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <string_view>

#include "fake_platform.h"
#include "scene/scene_state.h"
#include "shell/entry.h"
#include "shell/main_form.h"
#include "tests/support/temp_folder.h"

namespace marulex {
namespace {

using testing::FakePlatform;
using testing::Shown;

// The password services as a test library: they record their calls and answer as told.
struct Services {
  // Static, because the entries are handed to the program as plain function pointers with nowhere
  // else to keep state; `SetUp` resets every field.
  static inline FakePlatform* platform = nullptr;
  static inline std::int32_t answer = 1;
  static inline std::vector<std::int32_t> next_answers;  // taken first, one per check
  static inline std::vector<std::uintptr_t> verified;
  static inline std::vector<int> counter_during_check;
  static inline std::function<void()> during_check;
  static inline std::vector<std::string> changes;

  // Records the window asked about and the cursor counter at the moment of the check, runs
  // `during_check` as the user's actions while the check is open, then answers from `next_answers`
  // first and from `answer` once those run out.
  static std::int32_t Verify(std::uintptr_t window) {
    verified.push_back(window);
    counter_during_check.push_back(platform->cursor_counter);
    if (during_check) during_check();
    if (next_answers.empty()) return answer;
    const std::int32_t next = next_answers.front();
    next_answers.erase(next_answers.begin());
    return next;
  }
  // Records one line of key, parent and both numbers, so that a test compares the whole call as
  // text.
  static std::uint32_t Change(const char* key, std::uintptr_t parent, std::uint32_t a,
                              std::uint32_t b) {
    changes.push_back(std::string(key) + " " + std::to_string(parent) + " " + std::to_string(a) +
                      " " + std::to_string(b));
    return 0;
  }
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Services::platform = &platform;
    Services::answer = 1;
    Services::verified.clear();
    Services::counter_during_check.clear();
    Services::during_check = nullptr;
    Services::changes.clear();
    Services::next_answers.clear();
  }

  // Puts a program path in front of the arguments, as the first argument of a real command line.
  int Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "/opt/marulex/marulex");
    return RunMarulex(arguments, platform);
  }
  // Valid only once the saver window exists, that is inside `while_running` or a check called from
  // it.
  SaverWindowEvents& Events() { return platform.saver_window->events; }
  void GivePasswordLibrary(bool with_entry = true) {
    // `operator[]` creates the library even without its entry, so a call with `false` gives a
    // library that lacks `VerifyScreenSavePwd`.
    auto& entries = platform.libraries["PASSWORD.CPL"];
    if (with_entry)
      entries["VerifyScreenSavePwd"] = reinterpret_cast<SystemEntry>(&Services::Verify);
  }

  FakePlatform platform;
};

TEST_F(ShellTest, RefusedCommandLinesTouchNothing) {
  // A lone slash, an unknown switch, `/p` without a handle and `/p` with two values are each
  // refused with -1, before any call reaches the platform.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"/"}, {"-x"}, {"/p"}, {"/p", "1", "2"}}) {
    FakePlatform untouched;
    std::vector<std::string> full = arguments;
    full.insert(full.begin(), "marulex");
    EXPECT_EQ(RunMarulex(full, untouched), -1);
    EXPECT_TRUE(untouched.log.empty());
    EXPECT_EQ(untouched.saver_window, nullptr);
  }
}

TEST_F(ShellTest, SaverCoversTheScreenWithTheCursorHiddenUntilTheEnd) {
  platform.virtual_screen = {0, 0, 800, 600};
  platform.while_running = [&](FakePlatform& p) {
    EXPECT_EQ(p.cursor_counter, -1);
    EXPECT_FALSE(p.saver_window->request.child);
    EXPECT_EQ(p.saver_window->request.width, 800);
    EXPECT_EQ(p.saver_window->request.height, 600);
    EXPECT_EQ(p.saver_window->request.tick_milliseconds, 24);
    Events().Tick();
    // The first tick presents the whole picture as a single rectangle.
    ASSERT_EQ(p.saver_window->presented.size(), 1u);  // the first frame: all of it
    EXPECT_EQ(p.saver_window->presented[0], (Rect{0, 0, 800, 600}));
    // `Picture` returns the same object on every call, not a fresh copy.
    EXPECT_EQ(&Events().Picture(), &Events().Picture());
    EXPECT_EQ(Events().Picture().width, 800);
  };
  EXPECT_EQ(Run({"/s"}), 0);
  EXPECT_EQ(platform.title, "Marulex");
  // One hide at the start and one show at the end leave the counter at 0; the saver itself takes
  // no mutex.
  EXPECT_EQ(platform.cursor_counter, 0);
  EXPECT_EQ(platform.log.front(), "ShowCursor(false)");
  EXPECT_EQ(platform.log.back(), "ShowCursor(true)");
  EXPECT_FALSE(platform.mutex_created);
}

TEST_F(ShellTest, TheApplicationCarriesItsDefaultTitleUnlessTheSaverNamesIt) {
  struct Case {
    std::vector<std::string> arguments;
    const char* title;
  } cases[] = {{{"x", "/c"}, "Saver"}, {{"x", "/p", "9"}, "Saver"}, {{"x", "/s"}, "Marulex"}};
  for (const Case& c : cases) {
    FakePlatform p;
    p.executable = "/opt/SAVER.SCR";
    p.windows[9] = {0, 0, 10, 10};
    EXPECT_EQ(RunMarulex(c.arguments, p), 0);
    EXPECT_EQ(p.title, c.title) << c.arguments[1];
  }
}

// The cursor's home is the fake's default {10, 20}; only a move to exactly that point leaves the
// saver running.
TEST_F(ShellTest, InputEndsTheSaverExceptAMoveToWhereTheCursorStood) {
  struct Case {
    const char* what;
    std::function<void(SaverWindowEvents&)> input;
    bool ends;
  } cases[] = {
      {"move to home", [](SaverWindowEvents& e) { e.MouseMove(10, 20); }, false},
      {"move in x", [](SaverWindowEvents& e) { e.MouseMove(11, 20); }, true},
      {"move in y", [](SaverWindowEvents& e) { e.MouseMove(10, 19); }, true},
      {"button", [](SaverWindowEvents& e) { e.MouseDown(); }, true},
      {"key", [](SaverWindowEvents& e) { e.KeyDown(0x10); }, true},
      {"close request", [](SaverWindowEvents& e) { e.CloseRequested(); }, true},
  };
  for (const Case& c : cases) {
    FakePlatform p;
    p.while_running = [&](FakePlatform& running) { c.input(running.saver_window->events); };
    EXPECT_EQ(RunMarulex(std::vector<std::string>{"m", "/s"}, p), 0);
    EXPECT_EQ(p.quit, c.ends) << c.what;
    EXPECT_TRUE(p.errors.empty());
  }
}

// The saver covers every monitor: the virtual screen, whose origin may be negative. The pointer's
// screen position is its client position plus that origin, and only that compares with the
// cursor's home: a window at a negative origin stays when the pointer has not moved.
TEST_F(ShellTest, SaverCoversTheVirtualScreenAndComparesScreenPositions) {
  struct Screen {
    const char* what;
    Rect box;
    Point cursor;  // when the saver starts, in screen pixels
  } screens[] = {
      {"a monitor left of the primary", {-1280, 0, 3200, 1080}, {-600, 300}},
      {"a monitor above the primary", {0, -1080, 1920, 2160}, {900, -40}},
      {"one monitor", {0, 0, 1920, 1080}, {960, 540}},
  };
  struct Move {
    const char* what;
    std::int32_t dx, dy;  // from the cursor's home
    bool ends;
  } moves[] = {
      {"to home", 0, 0, false}, {"one pixel right", 1, 0, true}, {"one pixel up", 0, -1, true}};
  for (const Screen& screen : screens) {
    for (const Move& move : moves) {
      SCOPED_TRACE(std::string(screen.what) + ", move " + move.what);
      FakePlatform p;
      p.virtual_screen = screen.box;
      p.cursor = screen.cursor;
      p.while_running = [&](FakePlatform& running) {
        const SaverWindowRequest& request = running.saver_window->request;
        EXPECT_EQ((Rect{request.left, request.top, request.width, request.height}), screen.box);
        SaverWindowEvents& events = running.saver_window->events;
        events.Tick();
        EXPECT_EQ(events.Picture().width, screen.box.width);
        EXPECT_EQ(events.Picture().height, screen.box.height);
        // A screen position becomes a client position by subtracting the origin: for the monitor
        // on the left, -600 - (-1280) gives client x 680.
        events.MouseMove(screen.cursor.x - screen.box.x + move.dx,
                         screen.cursor.y - screen.box.y + move.dy);
      };
      EXPECT_EQ(RunMarulex(std::vector<std::string>{"m", "/s"}, p), 0);
      EXPECT_EQ(p.quit, move.ends);
    }
  }
}

TEST_F(ShellTest, ThePasswordFlagDecidesWhetherTheCheckRuns) {
  struct Case {
    std::optional<RegistryValue> flag;
    bool library, entry;
    std::int32_t answer;
    bool checked, ends;
    std::optional<Shown> error;
  } cases[] = {
      {std::nullopt, true, true, 0, false, true, {}},  // no key: no check
      {RegistryValue{RegistryValue::kDword, 0}, true, true, 0, false, true, {}},
      {RegistryValue{RegistryValue::kDword, 2}, true, true, 0, false, true, {}},
      {RegistryValue{RegistryValue::kDword, 0xFFFFFFFF}, true, true, 0, false, true, {}},
      {RegistryValue{RegistryValue::kDword, 1}, false, false, 0, false, true, {}},
      {RegistryValue{RegistryValue::kDword, 1}, true, false, 0, false, true, {}},
      {RegistryValue{RegistryValue::kDword, 1}, true, true, 1, true, true, {}},
      {RegistryValue{RegistryValue::kDword, 1}, true, true, 0, true, false, {}},
      {RegistryValue{RegistryValue::kMissing, 0}, true, true, 1, false, false,
       Shown{"Failed to get data for 'ScreenSaveUsePassword'.", "Marulex"}},
      {RegistryValue{RegistryValue::kOtherType, 0}, true, true, 1, false, false,
       Shown{"Invalid data type for 'ScreenSaveUsePassword'.", "Marulex"}},
  };
  for (const Case& c : cases) {
    // The fixture runs once per test, so each case resets the statics and platform by hand and
    // points `Services` at the fresh platform.
    SetUp();
    platform = FakePlatform{};
    Services::platform = &platform;
    platform.password_flag = c.flag;
    if (c.library) GivePasswordLibrary(c.entry);
    Services::answer = c.answer;
    platform.while_running = [&](FakePlatform& p) { p.saver_window->events.MouseDown(); };
    EXPECT_EQ(Run({"/s"}), 0);
    // Labels each case by the flag's kind times 10 plus its value, or -1 when there is no key.
    SCOPED_TRACE(c.flag ? static_cast<int>(c.flag->kind) * 10 + static_cast<int>(c.flag->dword)
                        : -1);
    EXPECT_EQ(platform.quit, c.ends);
    EXPECT_EQ(Services::verified.size(), c.checked ? 1u : 0u);
    if (c.checked) {
      EXPECT_EQ(Services::verified[0], 0x5A5Au);  // the saver window's handle
    }
    if (c.error) {
      EXPECT_EQ(platform.errors, std::vector<Shown>{*c.error});
    } else {
      EXPECT_TRUE(platform.errors.empty());
    }
    // One hide at construction, one show at destruction, one show before a check.
    EXPECT_EQ(platform.cursor_counter, c.checked && c.answer != 0 ? 1 : 0);
    // The key is read under the default user's desktop settings and always closed again.
    if (c.flag) {
      EXPECT_EQ(std::count(platform.log.begin(), platform.log.end(),
                           "OpenUsersKey(\\.Default\\Control Panel\\Desktop)"),
                1);
      EXPECT_EQ(std::count(platform.log.begin(), platform.log.end(), "CloseKey"), 1);
    }
    // Once the flag asks for a check and the library is there, it is freed exactly once, whatever
    // the answer.
    if (c.library && c.flag && c.flag->kind == RegistryValue::kDword && c.flag->dword == 1) {
      EXPECT_EQ(std::count(platform.log.begin(), platform.log.end(), "FreeLibrary(PASSWORD.CPL)"),
                1);
    }
  }
}

// After a refusal the cursor is hidden again and its home becomes where it stood after the check,
// so a move to {300, 200} changes nothing and only a later move asks again.
TEST_F(ShellTest, ARefusedPasswordHidesTheCursorAgainAndMovesItsHome) {
  platform.password_flag = RegistryValue{RegistryValue::kDword, 1};
  GivePasswordLibrary();
  Services::answer = 0;
  Services::during_check = [&] {
    platform.cursor = {300, 200};  // the user moved the mouse while typing
    Events().MouseMove(1, 1);      // input during the check starts no second check
    Events().KeyDown(65);
  };
  platform.while_running = [&](FakePlatform& p) {
    Events().MouseMove(50, 50);
    // The check saw a counter of 0, one show after the starting hide, so the cursor was visible
    // while the user typed.
    EXPECT_EQ(Services::counter_during_check, std::vector<int>{0});  // visible while checking
    EXPECT_EQ(p.cursor_counter, -1);
    EXPECT_FALSE(p.quit);
    Services::during_check = nullptr;
    Events().MouseMove(300, 200);  // the new home: nothing happens
    EXPECT_EQ(Services::verified.size(), 1u);
    Services::answer = 1;
    Events().MouseMove(301, 200);
  };
  EXPECT_EQ(Run({"/s"}), 0);
  EXPECT_EQ(Services::verified.size(), 2u);
  EXPECT_TRUE(platform.quit);
  // A hide at the start, a show for the first check, a hide after the refusal, a show for the
  // second check and a show at destruction.
  const std::vector<std::string> cursor_calls = {"ShowCursor(false)", "ShowCursor(true)",
                                                 "ShowCursor(false)", "ShowCursor(true)",
                                                 "ShowCursor(true)"};
  std::vector<std::string> seen;
  std::copy_if(platform.log.begin(), platform.log.end(), std::back_inserter(seen),
               [](const std::string& call) { return call.starts_with("ShowCursor"); });
  EXPECT_EQ(seen, cursor_calls);
}

// A password library that faults counts as a refusal: the saver stays as after a 0 answer, the
// cursor hidden again with its home where it stands, and the next input asks again.
TEST_F(ShellTest, AFaultOfThePasswordCheckIsARefusal) {
  platform.password_flag = RegistryValue{RegistryValue::kDword, 1};
  GivePasswordLibrary();
  platform.password_check_faults = true;
  platform.while_running = [&](FakePlatform& p) {
    p.cursor = {70, 80};
    Events().KeyDown(65);
    EXPECT_FALSE(p.quit);
    // After the faulted check, the home is wherever the cursor stood at that moment.
    EXPECT_EQ(static_cast<TMainForm&>(Events()).Home(), (Point{70, 80}));
    EXPECT_EQ(p.cursor_counter, -1);
    p.password_check_faults = false;
    Events().MouseDown();
  };
  EXPECT_EQ(Run({"/s"}), 0);
  EXPECT_TRUE(platform.quit);
  // The faulting check never calls `Services::Verify`, so the one recorded call is the second,
  // granted attempt.
  EXPECT_EQ(Services::verified.size(), 1u);  // the second attempt, granted
  std::vector<std::string> calls;
  std::copy_if(platform.log.begin(), platform.log.end(), std::back_inserter(calls),
               [](const std::string& call) {
                 return call.starts_with("ShowCursor") || call.starts_with("Verify") ||
                        call.starts_with("LoadPasswordCheck");
               });
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "ShowCursor(false)", "LoadPasswordCheck(PASSWORD.CPL, VerifyScreenSavePwd)",
                       "ShowCursor(true)", "Verify(faulted)", "ShowCursor(false)",
                       "ShowCursor(true)", "ShowCursor(true)"}));
}

TEST_F(ShellTest, ACloseRequestDuringTheCheckIsAnsweredAfterItAndNothingIsAskedOnceEnding) {
  platform.password_flag = RegistryValue{RegistryValue::kDword, 1};
  GivePasswordLibrary();
  // The first check is refused and the second granted; the close request made inside the first
  // check is kept and answered by that second check.
  Services::next_answers = {0, 1};
  Services::during_check = [&] {
    Services::during_check = nullptr;
    Events().CloseRequested();  // SIGTERM while the user types: kept, not lost
  };
  platform.while_running = [&](FakePlatform& p) {
    Events().KeyDown(32);
    EXPECT_EQ(Services::verified.size(), 2u);  // refused, then the kept request asked again
    EXPECT_TRUE(p.quit);
    const auto calls = p.log.size();
    Events().MouseDown();
    Events().CloseRequested();
    // Once the program is ending, further input and close requests add nothing to the log, so no
    // new check starts.
    EXPECT_EQ(p.log.size(), calls);  // the program is ending: no further query
  };
  EXPECT_EQ(Run({"/s"}), 0);
}

// A flag of another type shows its error at each attempt, and the saver never ends.
TEST_F(ShellTest, AFlagStoredAsTextShowsTheErrorAtEveryAttemptOnly) {
  platform.password_flag = RegistryValue{RegistryValue::kOtherType, 0};
  platform.while_running = [&](FakePlatform&) {
    Events().KeyDown(13);
    Events().MouseDown();
  };
  EXPECT_EQ(Run({"/s"}), 0);
  EXPECT_EQ(platform.errors.size(), 2u);
  EXPECT_FALSE(platform.quit);
}

TEST_F(ShellTest, PreviewLivesInsideTheHostWindowAndIgnoresInput) {
  // The host's box is given as its edges, so its client area is 552 - 400 = 152 wide and 412 - 300
  // = 112 high.
  platform.windows[123] = {400, 300, 552, 412};  // 152 x 112
  platform.password_flag = RegistryValue{RegistryValue::kDword, 1};
  platform.while_running = [&](FakePlatform& p) {
    EXPECT_TRUE(p.saver_window->request.child);
    EXPECT_EQ(p.saver_window->request.parent, 123u);
    EXPECT_EQ(p.saver_window->request.left, 0);  // in the host's client area, not the screen
    EXPECT_EQ(p.saver_window->request.top, 0);
    EXPECT_EQ(p.saver_window->request.width, 152);
    EXPECT_EQ(p.saver_window->request.height, 112);
    Events().MouseMove(3, 3);
    Events().MouseDown();
    Events().KeyDown(32);
    EXPECT_FALSE(p.quit);
    Events().CloseRequested();  // passes without any check
    EXPECT_TRUE(p.quit);
  };
  EXPECT_EQ(Run({"/p", "123"}), 0);
  // A preview takes its mutex before anything else, then hides the application window and shows
  // the host.
  EXPECT_EQ(platform.log[0], "CreateHeldMutex(Pevrand)");
  EXPECT_EQ(platform.log[1], "HideApplicationWindow");
  EXPECT_EQ(platform.log[2], "ShowWindow(123,show)");
  for (const std::string& call : platform.log)
    EXPECT_EQ(call.find("OpenUsersKey"), std::string::npos);
  // A preview never hides the cursor, so only the show at destruction remains, giving 1.
  EXPECT_EQ(platform.cursor_counter, 1);  // the form's destruction shows it in every mode
}

TEST_F(ShellTest, PreviewEndsQuietlyWhenTheHostWindowGoes) {
  platform.windows[9] = {0, 0, 10, 10};
  platform.while_running = [&](FakePlatform&) { Events().HostWindowGone(); };
  EXPECT_EQ(Run({"/p", "9"}), 0);
  EXPECT_TRUE(platform.quit);
  EXPECT_TRUE(platform.errors.empty());
}

TEST_F(ShellTest, ASecondPreviewIsRefused) {
  platform.mutex_taken_elsewhere = true;
  platform.windows[9] = {0, 0, 10, 10};
  // The mutex is taken, so the run ends with -1 after the mutex call alone and makes no window.
  EXPECT_EQ(Run({"/p", "9"}), -1);
  EXPECT_FALSE(platform.mutex_created);
  EXPECT_EQ(platform.saver_window, nullptr);
  EXPECT_EQ(platform.log, std::vector<std::string>{"CreateHeldMutex(Pevrand)"});
  // Other modes start whether or not a preview runs.
  platform.while_running = [](FakePlatform& p) { p.saver_window->events.MouseDown(); };
  EXPECT_EQ(Run({"/s"}), 0);
}

TEST_F(ShellTest, APreviewHandleThatNamesNoWindowShowsTheErrorAndEndsWithZero) {
  struct Case {
    const char* handle;
    const char* error;
  } cases[] = {{"0", "Control 'MainForm' has no parent window."},
               {"abc", "Control 'MainForm' has no parent window."},
               {"999999999", "Error creating window."}};
  for (const Case& c : cases) {
    FakePlatform p;
    p.executable = "/usr/lib/MARULEX.SCR";
    EXPECT_EQ(RunMarulex(std::vector<std::string>{"x", "/p", c.handle}, p), 0);
    const std::vector<Shown> expected{Shown{c.error, "Marulex"}};
    EXPECT_EQ(p.errors, expected) << c.handle;
    EXPECT_EQ(p.saver_window, nullptr);
  }
}

TEST_F(ShellTest, TheMessageHookDropsOnlyTheSystemCloseAndScreenSaveCommands) {
  platform.windows[9] = {0, 0, 10, 10};
  platform.while_running = [&](FakePlatform&) {
    // The backends give every command other than these two as kOther (0xF061 and SC_MINIMIZE
    // under Wine, say); other messages are not system commands at all.
    struct Case {
      SystemCommand command;
      bool dropped;
    } cases[] = {{SystemCommand::kClose, true},
                 {SystemCommand::kScreenSave, true},
                 {SystemCommand::kOther, false}};
    for (const Case& c : cases) {
      EXPECT_EQ(Events().FilterSystemCommand(c.command), c.dropped) << static_cast<int>(c.command);
    }
  };
  EXPECT_EQ(Run({"/p", "9"}), 0);
}

TEST_F(ShellTest, PasswordChangeCallsTheServiceWithItsParent) {
  platform.libraries["MPR.DLL"]["PwdChangePasswordA"] =
      reinterpret_cast<SystemEntry>(&Services::Change);
  struct Case {
    std::vector<std::string> arguments;
    std::string call;
  } cases[] = {
      {{"/a"}, "SCRSAVE 119 0 0"},  // the foreground window
      {{"/a", "1", "2"}, "SCRSAVE 119 0 0"},
      {{"/a", "123"}, "SCRSAVE 123 0 0"},
      {{"/a", "abc"}, "SCRSAVE 0 0 0"},
  };
  for (const Case& c : cases) {
    Services::changes.clear();
    EXPECT_EQ(Run(c.arguments), 0);
    EXPECT_EQ(Services::changes, std::vector<std::string>{c.call});
  }
  // A password change makes no window and runs no message loop.
  EXPECT_EQ(platform.saver_window, nullptr);
  EXPECT_EQ(std::count(platform.log.begin(), platform.log.end(), "RunMessageLoop"), 0);
  // Without the library or its entry: nothing, quietly.
  platform.libraries["MPR.DLL"].clear();
  EXPECT_EQ(Run({"/a"}), 0);
  platform.libraries.clear();
  EXPECT_EQ(Run({"/a"}), 0);
  EXPECT_TRUE(platform.errors.empty());
}

TEST_F(ShellTest, TheSaverPlaysTheSceneOfTheSettingsFileSeededWithTheTime) {
  const testing::TempFolder temp("marulex-shell");
  const std::filesystem::path& folder = temp.path();
  {
    std::ofstream file(folder / "Marulex.ini", std::ios::binary);
    // The settings file sits beside the executable; the test expects its contents to give
    // `kCorinth`.
    file << "3" << '\0' << '\x05';
  }
  platform.executable = folder / "marulex";
  platform.while_running = [&](FakePlatform&) {
    const Animation* animation = static_cast<TMainForm&>(Events()).animation();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->State().SceneKind, kCorinth);
    // The first draw of seed 1700000000, the time.
    EXPECT_EQ(platform.now, 1700000000u);
    // The colour set is the value this test expects from seeding with the fixed time.
    EXPECT_EQ(animation->State().ColourSet, 1);
    Events().MouseDown();
  };
  EXPECT_EQ(Run({"/S"}), 0);
}

// An installed copy, whose folder the user may not save in (here one that is not there), plays
// what the user's own settings file holds.
TEST_F(ShellTest, AnInstalledSaverPlaysTheUsersSettings) {
  const testing::TempFolder temp("marulex-shell");
  // The user's own file is looked for under the user's settings folder, inside a folder named
  // `marulex`.
  const std::filesystem::path own = temp.path() / "config" / "marulex";
  std::filesystem::create_directories(own);
  {
    std::ofstream file(own / "Marulex.ini", std::ios::binary);
    file << "4" << '\0' << '\x05';
  }
  platform.executable = temp.path() / "not-here" / "marulex";
  platform.user_config = temp.path() / "config";
  platform.while_running = [&](FakePlatform&) {
    const Animation* animation = static_cast<TMainForm&>(Events()).animation();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->State().SceneKind, kTurnBalls);
    Events().MouseDown();
  };
  EXPECT_EQ(Run({"/s"}), 0);
}

// Under a sanitizer or valgrind a failed allocation ends the program instead of throwing.
bool AllocationFailureThrows() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload != nullptr && std::string_view(preload).find("vgpreload") != std::string_view::npos) {
    return false;
  }
  // With the kernel promising any amount, the allocation would go through and filling it would
  // bring the killer instead.
  std::ifstream overcommit("/proc/sys/vm/overcommit_memory");
  int mode = 0;
  // Overcommit mode 1 lets any allocation through, so that case gives false. A file that cannot be
  // read leaves the answer at true.
  return !(overcommit >> mode) || mode != 1;
#endif
}

// A window too large for the memory at hand: the error display says so in plain words, with the
// window's size, and the program ends with 0 as after any error at start-up, the cursor shown.
TEST_F(ShellTest, AWindowTooLargeForTheMemorySaysSo) {
  struct Case {
    std::int32_t width, height;
    bool allocates;  // false: more pixels than a vector can hold, refused before allocating
  } cases[] = {{2147483647, 2147483647, false}, {1 << 20, 1 << 20, true}};
  for (const Case& c : cases) {
    if (c.allocates && !AllocationFailureThrows()) {
      std::cout << "skipped a 4 TiB allocation: it would end the test, not fail\n";
      continue;
    }
    for (const char* mode : {"/s", "/p"}) {
      FakePlatform p;
      p.virtual_screen = {0, 0, c.width, c.height};
      p.windows[9] = {0, 0, c.width, c.height};
      const std::vector<std::string> arguments = mode == std::string("/s")
                                                     ? std::vector<std::string>{"m", "/s"}
                                                     : std::vector<std::string>{"m", "/p", "9"};
      EXPECT_EQ(RunMarulex(arguments, p), 0);
      const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
      const std::vector<Shown> expected = {
          {"Not enough memory for a window of " + size + " pixels.", p.title}};
      EXPECT_EQ(p.errors, expected) << mode;
      EXPECT_EQ(p.saver_window, nullptr);
      // Both modes end with the cursor counter at 0 after this error.
      EXPECT_EQ(p.cursor_counter, 0) << mode;
    }
  }
}

// An error display that names a failed allocation by the library's name for it says nothing to
// a user; and a display that itself fails leaves the program running.
TEST(ApplicationTest, TheErrorDisplaySaysOutOfMemoryInPlainWords) {
  FakePlatform platform;
  Application application(platform, "Marulex");
  application.Dispatch([] { throw std::bad_alloc(); });
  // A failed allocation is shown as "Not enough memory.", and an exception's own text gets a full
  // stop added.
  application.Dispatch([] { throw Exception("Invalid data type for 'X'"); });
  EXPECT_EQ(platform.errors, (std::vector<Shown>{{"Not enough memory.", "Marulex"},
                                                 {"Invalid data type for 'X'.", "Marulex"}}));
  struct FailingDisplay : FakePlatform {
    void ShowError(const std::string&, const std::string&) override { throw std::bad_alloc(); }
  } failing;
  Application quiet(failing, "Marulex");
  // When the display itself throws, `Dispatch` lets nothing out.
  EXPECT_NO_THROW(quiet.Dispatch([] { throw std::bad_alloc(); }));
}

TEST(DefaultTitleTest, IsTheFileNameWithOnlyItsFirstLetterInCapitals) {
  // The last extension is dropped and the first character is kept as it stands while the rest is
  // lowered: "MARULEX.SCR" gives "Marulex", "marulex" stays as it is, and "xYZ.tar.gz" gives
  // "xyz.tar", ignoring the dot in the folder name.
  EXPECT_EQ(DefaultTitle("/usr/bin/marulex"), "marulex");
  EXPECT_EQ(DefaultTitle("/usr/lib/MARULEX.SCR"), "Marulex");
  EXPECT_EQ(DefaultTitle("Marulex.scr"), "Marulex");
  EXPECT_EQ(DefaultTitle("/a.b/xYZ.tar.gz"), "xyz.tar");
}

}  // namespace
}  // namespace marulex
