#include "player/pointer_home.h"

#include <gtest/gtest.h>

#include <vector>

namespace marulex {
namespace {

TEST(PointerHomeTest, OnlyAMotionAwayFromWhereThePointerEnteredEndsTheSaver) {
  struct Event {
    enum Kind { kEnter, kLeave, kMotion } kind;
    std::int32_t x = 0;
    std::int32_t y = 0;
  };
  const struct {
    std::vector<Event> before;
    Event motion;
    bool away;
  } cases[] = {
      // a motion event at the very point it entered (a surface appearing under a still pointer)
      {{{Event::kEnter, 256, 512}}, {Event::kMotion, 256, 512}, false},
      // the least step either way
      {{{Event::kEnter, 256, 512}}, {Event::kMotion, 257, 512}, true},
      {{{Event::kEnter, 256, 512}}, {Event::kMotion, 256, 511}, true},
      // a new entry (another of the saver's surfaces, or the same one again) is the new home
      {{{Event::kEnter, 0, 0}, {Event::kEnter, 100, 7}}, {Event::kMotion, 100, 7}, false},
      {{{Event::kEnter, 0, 0}, {Event::kEnter, 100, 7}}, {Event::kMotion, 0, 0}, true},
      // after leaving, no home to measure from
      {{{Event::kEnter, 5, 5}, {Event::kLeave}}, {Event::kMotion, 5, 5}, true},
      {{}, {Event::kMotion, 0, 0}, true},
  };
  for (const auto& c : cases) {
    PointerHome home;
    for (const Event& event : c.before) {
      if (event.kind == Event::kEnter) home.Entered(event.x, event.y);
      if (event.kind == Event::kLeave) home.Left();
    }
    EXPECT_EQ(home.MovedAway(c.motion.x, c.motion.y), c.away)
        << c.before.size() << " events before, motion to " << c.motion.x << "," << c.motion.y;
  }
}

}  // namespace
}  // namespace marulex
