/*
 * Tests the options dialog against a fake platform, with the settings file kept in a temporary
 * folder beside a fake executable. Each test stores bytes in that file or removes it, then opens
 * the dialog through Open. A callback then changes the fake window's radio choice and text and
 * sends clicks by control name. Afterwards the test checks the stored bytes, the messages and
 * errors shown, and whether the dialog closed.
 */
#include "shell/opt_dialog.h"

#include "shell/opt_dialog_layout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "fake_platform.h"
#include "tests/support/temp_folder.h"

namespace marulex {
namespace {

using testing::FakePlatform;
using testing::Shown;

// What a backend reports when the user clicks the control of this name.
void Click(SetupDialogEvents& events, std::string_view name) {
  // A name maps to its index in kOptDialogControls, which is the form backends report clicks in;
  // an unknown name sends no event at all.
  for (std::size_t i = 0; i < kOptDialogControls.size(); ++i) {
    if (kOptDialogControls[i].name == name) events.ButtonClicked(i);
  }
}

class OptDialogTest : public ::testing::Test {
 protected:
  // The tests expect the dialog to look for Marulex.ini beside this executable, so every test's
  // file lands in its own temporary folder; tests that move the executable do so before calling
  // Open.
  void SetUp() override { platform_.executable = folder_ / "marulex"; }

  std::filesystem::path File() const { return folder_ / "Marulex.ini"; }
  // Binary mode writes and reads back the bytes exactly, zero bytes included.
  void Store(const std::string& bytes) { std::ofstream(File(), std::ios::binary) << bytes; }
  std::string Stored() const {
    std::ifstream in(File(), std::ios::binary);
    // A missing file yields an empty string, because the stream fails before any byte is read.
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Opens the dialog, lets `user` act on it, and tells whether it closed.
  bool Open(const std::function<void(testing::FakeDialogWindow&, SetupDialogEvents&)>& user) {
    // The application and dialog live only inside this call, so each Open builds a fresh dialog
    // that rereads the file; `closed` is read before they are destroyed on return.
    Application application(platform_, "marulex");
    TOptDialog dialog(application);
    // Building the dialog alone must hand the platform the shared layout and show it, before any
    // user action.
    EXPECT_EQ(platform_.dialog_layout, &kOptDialogLayout);
    EXPECT_TRUE(platform_.dialog->shown);
    if (user) user(*platform_.dialog, *platform_.dialog_events);
    return platform_.dialog->closed;
  }

  // temp_ is declared before folder_ so that it is built first; folder_ is initialised from its
  // path.
  const testing::TempFolder temp_{"marulex-dialog"};
  const std::filesystem::path folder_ = temp_.path();
  FakePlatform platform_;
};

TEST_F(OptDialogTest, ShowsWhatTheSettingsFileHolds) {
  struct Case {
    std::optional<std::string> stored;
    std::int32_t checked;
    std::string text;
  } cases[] = {
      {std::nullopt, 1, "180"},
      {std::string("3\x01\x2C", 3), 3, "300"},
      {std::string("4\x00\xB4", 3), 4, "180"},
      {std::string("9\x00\x05", 3), 1, "5"},
      {std::string("0\x00\x05", 3), 1, "5"},
      {std::string(""), 1, "-257"},
      {std::string("2\xFF\xFF", 3), 2, "65535"},
      {std::string("2\x00\x0D", 3), 2, "-1"},
  };
  for (const Case& c : cases) {
    // Each case starts with no file, so a previous case's bytes cannot leak in; removing a file
    // that is not there is harmless.
    std::filesystem::remove(File());
    if (c.stored) Store(*c.stored);
    Open([&](testing::FakeDialogWindow& window, SetupDialogEvents&) {
      EXPECT_EQ(window.checked, c.checked);
      EXPECT_EQ(window.text, c.text);
    });
  }
}

// Each case's OK must close the dialog, leave exactly the listed bytes and show no message; the
// cases accept a leading space and a `$` prefix in the count.
TEST_F(OptDialogTest, OkWritesTheChosenSceneAndCountAndCloses) {
  struct Case {
    std::int32_t radio;
    std::string text;
    std::string bytes;
  } cases[] = {
      {1, "180", std::string("1\x00\xB4", 3)},          {4, "180", std::string("4\x00\xB4", 3)},
      {1, "10", std::string("1\x00\x0D\x0A", 4)},       {3, " 25", std::string("3\x00\x19", 3)},
      {2, "$1F", std::string("2\x00\x1F", 3)},          {2, "65535", std::string("2\xFF\xFF", 3)},
      {1, "2570", std::string("1\x0D\x0A\x0D\x0A", 5)},
  };
  // Nothing is removed between cases, so each OK must replace the whole file rather than add to
  // it.
  for (const Case& c : cases) {
    const bool closed = Open([&](testing::FakeDialogWindow& window, SetupDialogEvents& events) {
      window.checked = c.radio;
      window.text = c.text;
      Click(events, "Button1");
    });
    EXPECT_TRUE(closed) << c.text;
    EXPECT_EQ(Stored(), c.bytes) << c.text;
    EXPECT_TRUE(platform_.messages.empty());
  }
}

// A trailing space is refused although a leading one is accepted. Every refusal must keep the
// dialog open, show exactly one message with the program's caption, and leave the stored bytes
// untouched.
TEST_F(OptDialogTest, OkRefusesAnythingButACountOfOneOrMore) {
  Store(std::string("2\x00\x07", 3));
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"", kNotIntegerMessage},  {"12a", kNotIntegerMessage}, {"12 ", kNotIntegerMessage},
      {"+", kNotIntegerMessage}, {"   ", kNotIntegerMessage}, {"0", kBelowOneMessage},
      {"-3", kBelowOneMessage},
  };
  for (const Case& c : cases) {
    // platform_ outlives every Open, so messages from earlier cases are cleared first.
    platform_.messages.clear();
    const bool closed = Open([&](testing::FakeDialogWindow& window, SetupDialogEvents& events) {
      window.text = c.text;
      Click(events, "Button1");
      EXPECT_EQ(window.text, c.text);  // what the user typed stays
    });
    EXPECT_FALSE(closed) << c.text;
    const std::vector<Shown> expected{Shown{c.message, "Marulex"}};
    EXPECT_EQ(platform_.messages, expected) << c.text;
    EXPECT_EQ(Stored(), std::string("2\x00\x07", 3));
  }
}

// Choosing a radio and typing bad text, then clicking a radio, a label and an index past the
// table, must neither close nor write; Cancel then closes without validating the text.
TEST_F(OptDialogTest, CancelWritesNothingAndOtherClicksDoNothing) {
  Store(std::string("3\x00\x07", 3));
  const bool closed = Open([](testing::FakeDialogWindow& window, SetupDialogEvents& events) {
    window.checked = 4;
    window.text = "bad text";
    Click(events, "RadioButton2");
    Click(events, "Label1");
    // One past the last control checks that an out-of-range index is ignored.
    events.ButtonClicked(kOptDialogControls.size());
    EXPECT_FALSE(window.closed);
    Click(events, "Button2");
  });
  EXPECT_TRUE(closed);
  EXPECT_EQ(Stored(), std::string("3\x00\x07", 3));
  EXPECT_TRUE(platform_.messages.empty());
}

TEST_F(OptDialogTest, AFailedWriteSaysWhyAndKeepsTheDialogOpen) {
  // The executable's folder does not exist, so saving there must fail, show one error naming that
  // path, and not create the folder.
  platform_.executable = folder_ / "missing-folder" / "marulex";
  const bool closed = Open([](testing::FakeDialogWindow& window, SetupDialogEvents& events) {
    window.checked = 2;
    window.text = "77";
    Click(events, "Button1");
    EXPECT_EQ(window.checked, 2);
    EXPECT_EQ(window.text, "77");
  });
  EXPECT_FALSE(closed);
  ASSERT_EQ(platform_.errors.size(), 1u);
  EXPECT_EQ(platform_.errors[0].caption, "Marulex");
  EXPECT_NE(platform_.errors[0].text.find("missing-folder"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "missing-folder"));
}

// An installed copy, whose folder the user may not save in (here one that is not there): OK
// writes the user's own file, making its folders, the next dialog shows it, and the error box of
// a save that fails there names that file.
TEST_F(OptDialogTest, AnInstalledCopyKeepsTheSettingsInTheUsersFolder) {
  platform_.executable = folder_ / "not-here" / "marulex";
  // With a user config folder set, the file is expected under its marulex subfolder, and OK must
  // create that folder.
  platform_.user_config = folder_ / "config";
  const std::filesystem::path own = folder_ / "config" / "marulex" / "Marulex.ini";
  EXPECT_TRUE(Open([](testing::FakeDialogWindow& window, SetupDialogEvents& events) {
    EXPECT_EQ(window.text, "180");
    window.text = "46";
    Click(events, "Button1");
  }));
  std::ifstream in(own, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("1\x00\x2e", 3));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "not-here"));
  // The second dialog must read the count back from the user's file; Cancel closes it without
  // changing the file.
  EXPECT_TRUE(Open([](testing::FakeDialogWindow& window, SetupDialogEvents& events) {
    EXPECT_EQ(window.text, "46");
    Click(events, "Button2");
  }));

  std::filesystem::remove(own);
  // A directory under the file's name is read as no settings, so the dialog shows the defaults,
  // and saving must fail with the folder message.
  std::filesystem::create_directory(own);
  const bool closed = Open([](testing::FakeDialogWindow& window, SetupDialogEvents& events) {
    EXPECT_EQ(window.text, "180");  // a folder under the name is no file
    Click(events, "Button1");
  });
  EXPECT_FALSE(closed);
  const std::vector<Shown> expected{
      {"The settings could not be saved to " + own.string() + ": it is a folder, not a file.",
       "Marulex"}};
  EXPECT_EQ(platform_.errors, expected);
}

}  // namespace
}  // namespace marulex
