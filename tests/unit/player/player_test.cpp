#include "player/player.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "scene/animation.h"
#include "scene/atlas.h"
#include "tests/unit/player/fake_screen.h"

namespace marulex {
namespace {

using namespace std::chrono_literals;
using testing::FakeOutput;
using testing::FakeScreen;

const Surface& Atlas() {
  static const Surface atlas = LoadAtlas();
  return atlas;
}

// Bound balls with a few balls, and seeds 1, 2, 3... one per set-up.
PlaySettings Settings() {
  auto seeds = std::make_shared<std::uint32_t>(0);
  return PlaySettings{SceneSetting::kBoundBalls, 12, [seeds] { return ++*seeds; }};
}

// Ends the play at the first wait after `end`.
std::function<bool(FakeScreen&)> Until(PlayClock::time_point end) {
  return [end](FakeScreen& screen) { return screen.now < end; };
}

PlayClock::time_point At(PlayClock::duration since_start) {
  return PlayClock::time_point{} + since_start;
}

// The times since the start, in milliseconds.
std::vector<std::int64_t> Ms(const std::vector<PlayClock::time_point>& times) {
  std::vector<std::int64_t> ms;
  for (const PlayClock::time_point time : times)
    ms.push_back(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
  return ms;
}

TEST(PlayerTest, PresentsEveryFrameOfAFreshStartWithWhatChanged) {
  FakeScreen screen;
  FakeOutput output(screen);
  output.size = {96, 64};
  screen.outputs = {&output};
  Animation reference(96, 64, SceneSetting::kBoundBalls, 12, 1, Atlas());
  int frames = 0;
  // Each present sends the frame a fresh animation of that size and seed has after as many ticks.
  screen.news = [&](FakeScreen& s) {
    if (output.presented.size() > static_cast<std::size_t>(frames)) {
      reference.Timer1Timer();
      ++frames;
      EXPECT_EQ(*output.shown, reference.Image1()) << "frame " << frames;
      EXPECT_EQ(output.presented.back(), reference.Changed()) << "frame " << frames;
    }
    return s.now < At(240ms);
  };
  EXPECT_EQ(Play(screen, Atlas(), Settings()).reason, PlayEnd::kStopped);
  EXPECT_EQ(Ms(output.present_times),
            (std::vector<std::int64_t>{0, 24, 48, 72, 96, 120, 144, 168, 192, 216}));
  EXPECT_EQ(frames, 10);
  // The first frame of a set-up is new everywhere, and goes out at once.
  ASSERT_FALSE(output.presented.empty());
  EXPECT_EQ(output.presented[0], std::vector<Rect>{(Rect{0, 0, 96, 64})});
  EXPECT_EQ(output.present_times[0], At(0ms));
  const std::vector<std::string> start = {
      "wait",        "output Release", "output PictureMemory 96x64 at 0 ms",
      "output Show", "output Present", "wait"};
  EXPECT_TRUE(std::equal(start.begin(), start.end(), screen.log.begin()));
  // The output lets go of the picture before the picture goes with the play.
  EXPECT_EQ(screen.log.back(), "output Release");
}

TEST(PlayerTest, TicksEvery24MsAndMakesNoLateTickUp) {
  struct Case {
    PlayClock::duration sending;  // how long each present takes to send
    PlayClock::duration gap;      // between two ticks
  } cases[] = {{0ms, 24ms}, {10ms, 24ms}, {24ms, 24ms}, {30ms, 30ms}, {100ms, 100ms}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "sending takes " << c.sending.count() << " ns");
    FakeScreen screen;
    FakeOutput output(screen);
    output.sending = c.sending;
    screen.outputs = {&output};
    screen.news = Until(At(1s));
    Play(screen, Atlas(), Settings());
    ASSERT_GE(output.present_times.size(), 10u);
    for (std::size_t i = 1; i < output.present_times.size(); ++i)
      ASSERT_EQ(output.present_times[i] - output.present_times[i - 1], c.gap) << "tick " << i;
  }
}

TEST(PlayerTest, LooksForARequestToEndBetweenAnyTwoTicksHoweverLateTheyRun) {
  for (const PlayClock::duration sending : {0ms, 30ms, 500ms, 5000ms}) {
    SCOPED_TRACE(::testing::Message() << "sending takes " << sending.count() << " ns");
    FakeScreen screen;
    FakeOutput output(screen);
    output.sending = sending;
    screen.outputs = {&output};
    // The request comes in the fourth wait.
    screen.news = [](FakeScreen& s) { return s.waits < 4; };
    EXPECT_EQ(Play(screen, Atlas(), Settings()).reason, PlayEnd::kStopped);
    EXPECT_EQ(screen.waits, 4);
    EXPECT_EQ(output.presented.size(), 3u);
    // Never two presents without a wait between them.
    for (std::size_t i = 1; i < screen.log.size(); ++i)
      EXPECT_FALSE(screen.log[i] == "output Present" && screen.log[i - 1] == "output Present");
  }
}

TEST(PlayerTest, ComposesOnlyOnceTheDisplayHasTakenTheLastFrame) {
  struct Case {
    PlayClock::duration takes;  // until the display has taken a present
    std::vector<std::int64_t> presents;
  } cases[] = {
      {5ms, {0, 24, 48, 72, 96}},   // taken before the next tick
      {24ms, {0, 24, 48, 72, 96}},  // just in time
      {30ms, {0, 30, 60, 90}},      // the tick waits for it, late
      {50ms, {0, 50, 100}},         // a tick held all along is skipped, not made up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "taking takes " << c.takes.count() << " ns");
    FakeScreen screen;
    FakeOutput output(screen);
    output.takes = c.takes;
    screen.outputs = {&output};
    screen.news = Until(At(110ms));
    Play(screen, Atlas(), Settings());
    EXPECT_EQ(Ms(output.present_times), c.presents);
    EXPECT_FALSE(output.presented_while_busy);
    EXPECT_FALSE(output.changed_while_read);
  }
}

TEST(PlayerTest, SetsTheSceneUpAnewWhenTheSizeChangesOnceTheOldPictureIsTaken) {
  FakeScreen screen;
  FakeOutput output(screen);
  output.takes = 30ms;
  screen.outputs = {&output};
  Surface last;  // the picture as the last wait found it
  screen.news = [&](FakeScreen& s) {
    // Seen at the tick of 24 ms and at that of 120 ms.
    if (s.now >= At(10ms)) output.size = {40, 30};
    if (s.now >= At(100ms)) output.size = {200, 8};
    if (output.shown != nullptr) last = *output.shown;
    return s.now < At(200ms);
  };
  Play(screen, Atlas(), Settings());
  std::vector<std::string> set_ups;
  for (const std::string& call : screen.log) {
    if (call != "wait" && call != "output Present") set_ups.push_back(call);
  }
  const std::vector<std::string> expected = {
      "output Release", "output PictureMemory 64x48 at 0 ms", "output Show",
      // Asked at 24 ms, while the display still reads the first picture.
      "output Release", "output PictureMemory 40x30 at 30 ms", "output Show", "output Release",
      "output PictureMemory 200x8 at 120 ms", "output Show",
      // The play ends.
      "output Release"};
  EXPECT_EQ(set_ups, expected);
  EXPECT_FALSE(output.changed_while_read);
  EXPECT_FALSE(output.presented_while_busy);
  // Each set-up is a new start, with a seed of its own: its first frame is new everywhere.
  EXPECT_EQ(output.presented[1], std::vector<Rect>{(Rect{0, 0, 40, 30})});
  // Frames at 120, 150 and 180 ms.
  Animation fresh(200, 8, SceneSetting::kBoundBalls, 12, 3, Atlas());
  for (int tick = 0; tick < 3; ++tick)
    fresh.Timer1Timer();
  EXPECT_EQ(last, fresh.Image1());
}

TEST(PlayerTest, EndsWhenAPictureCannotBeHadOrShown) {
  struct Case {
    bool no_memory;
    bool show_fails;
    PlayEnd::Reason reason;
  } cases[] = {{true, false, PlayEnd::kNoMemory}, {false, true, PlayEnd::kCannotShow}};
  for (const Case& c : cases) {
    FakeScreen screen;
    FakeOutput output(screen);
    output.size = {300, 200};
    output.no_memory = c.no_memory;
    output.show_fails = c.show_fails;
    screen.outputs = {&output};
    const PlayEnd end = Play(screen, Atlas(), Settings());
    EXPECT_EQ(end.reason, c.reason);
    EXPECT_EQ(end.size, (Size{300, 200}));
    EXPECT_TRUE(output.presented.empty());
  }
}

TEST(PlayerTest, PlaysOnEveryOutputAndFollowsThemAsTheyComeAndGo) {
  FakeScreen screen;
  FakeOutput first(screen, "first");
  FakeOutput second(screen, "second");
  second.size = {30, 20};
  screen.outputs = {&first};
  screen.news = [&](FakeScreen& s) {
    if (s.now == At(48ms)) s.outputs = {&first, &second};
    if (s.now == At(96ms)) {
      s.outputs = {&second};
      first.gone = true;
    }
    return s.now < At(144ms);
  };
  Play(screen, Atlas(), Settings());
  EXPECT_EQ(Ms(first.present_times), (std::vector<std::int64_t>{0, 24, 48, 72}));
  EXPECT_EQ(Ms(second.present_times), (std::vector<std::int64_t>{48, 72, 96, 120}));
  EXPECT_EQ(first.called_when_gone, 0);
  EXPECT_EQ(screen.log.back(), "second Release");
  // Each output has a scene of its own: the second's first frame is new everywhere.
  EXPECT_EQ(second.presented[0], std::vector<Rect>{(Rect{0, 0, 30, 20})});
}

}  // namespace
}  // namespace marulex
