// The display as the player sees it. A draw-only front end (marulex-hack on X; a program that
// covers Wayland outputs) writes these verbs and nothing else of the loop: the player holds every
// rule of when to set up, tick, compose and present. tests/unit/player/fake_screen.h is the
// template, and the test double the player is tested on.
//
// Every round the player calls Screen::Wait once, then for each of Screen::Outputs(): when its
// PlaySize() changed, Release(), PictureMemory() and Show() around a new set-up; on a tick, once
// Ready(), one frame composed into the picture and Present() with its changed rectangles.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>

#include "scene/surface.h"

namespace marulex {

using PlayClock = std::chrono::steady_clock;

// One place that shows a picture: an X window, a Wayland output's surface.
class Output {
 public:
  virtual ~Output() = default;

  // The size to play at now. The player sets its scene up anew whenever this changes.
  virtual Size PlaySize() = 0;
  // Memory for a picture of width x height that the display reads in place, so that nothing is
  // copied to present it; nullptr for plain memory. May throw std::bad_alloc.
  virtual std::unique_ptr<PixelMemory> PictureMemory(std::int32_t /*width*/,
                                                     std::int32_t /*height*/) {
    return nullptr;
  }
  // Shows `picture` from now on, in place of the one before (which is gone by now). False when
  // the output cannot show it; the play then ends.
  virtual bool Show(const Surface& picture) = 0;
  // The picture given to Show() is about to go (a new set-up, or the end of the play): let go of
  // whatever reads it.
  virtual void Release() {}
  // Whether the display has taken all that Present() sent, so that the picture may change. Never
  // waits: Screen::Wait() wakes when the answer comes.
  virtual bool Ready() { return true; }
  // Sends these rectangles of the picture to the display; does not wait for it.
  virtual void Present(std::span<const Rect> rectangles) = 0;
};

class Screen {
 public:
  virtual ~Screen() = default;

  // The outputs to play on now. The player follows the list as it changes: it plays on an output
  // from its first appearance and never calls one again once it has left the list.
  virtual std::span<Output* const> Outputs() = 0;
  // Takes in what the display says (sizes, answers to presents, requests to end) until something
  // came or `deadline` is reached; a deadline already past only looks. False: the play ends.
  virtual bool Wait(PlayClock::time_point deadline) = 0;
  virtual PlayClock::time_point Now() { return PlayClock::now(); }
};

}  // namespace marulex
