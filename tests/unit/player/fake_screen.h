// A screen made of plain values and a clock of its own, to drive the player's rules without a
// display; also the template for a front end's screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "player/screen.h"

namespace marulex::testing {

using namespace std::chrono_literals;

class FakeScreen;

struct FakeOutput : Output {
  explicit FakeOutput(FakeScreen& on, std::string output_name = "output")
      : screen(on), name(std::move(output_name)) {}

  // What the display does.
  Size size{64, 48};
  // How long the display takes to take a present in; it is Ready() again after that.
  PlayClock::duration takes = 0ms;
  // How long the program takes to send a present.
  PlayClock::duration sending = 0ms;
  bool show_fails = false;
  bool no_memory = false;
  bool gone = false;  // left the screen's list: any call now is a fault

  // What the player did.
  const Surface* shown = nullptr;
  std::vector<std::vector<Rect>> presented;
  std::vector<PlayClock::time_point> present_times;
  Surface being_read;  // the picture as the last present sent it
  bool changed_while_read = false;
  bool presented_while_busy = false;
  int called_when_gone = 0;

  Size PlaySize() override {
    Called();
    return size;
  }
  std::unique_ptr<PixelMemory> PictureMemory(std::int32_t width, std::int32_t height) override;
  bool Show(const Surface& picture) override;
  void Release() override;
  bool Ready() override;
  void Present(std::span<const Rect> rectangles) override;

  // The display's answer to the last present, if it has come by the screen's time.
  void Answer();
  void Called() { called_when_gone += gone ? 1 : 0; }

  FakeScreen& screen;
  std::string name;
  PlayClock::time_point answer_at{};
  bool reading = false;
};

class FakeScreen : public Screen {
 public:
  // The clock starts at 0 and moves only when the player waits or an output sends.
  PlayClock::time_point now{};
  std::vector<Output*> outputs;
  // The display's news in each wait, once the clock has moved; false ends the play.
  std::function<bool(FakeScreen&)> news;
  int waits = 0;
  // Every call in order: "wait", "<output> PictureMemory WxH at T ms", "<output> Show",
  // "<output> Release", "<output> Present".
  std::vector<std::string> log;

  std::span<Output* const> Outputs() override { return outputs; }
  bool Wait(PlayClock::time_point deadline) override {
    ++waits;
    log.push_back("wait");
    // A display's answer wakes the wait early.
    PlayClock::time_point until = std::max(now, deadline);
    for (Output* output : outputs) {
      const auto* fake = static_cast<const FakeOutput*>(output);
      if (fake->reading && fake->answer_at < until) until = std::max(now, fake->answer_at);
    }
    now = until;
    for (Output* output : outputs)
      static_cast<FakeOutput*>(output)->Answer();
    return news ? news(*this) : true;
  }
  PlayClock::time_point Now() override { return now; }
};

inline std::unique_ptr<PixelMemory> FakeOutput::PictureMemory(std::int32_t width,
                                                              std::int32_t height) {
  Called();
  const auto since_start =
      std::chrono::duration_cast<std::chrono::milliseconds>(screen.now.time_since_epoch());
  screen.log.push_back(name + " PictureMemory " + std::to_string(width) + "x" +
                       std::to_string(height) + " at " + std::to_string(since_start.count()) +
                       " ms");
  if (no_memory) throw std::bad_alloc();
  return nullptr;
}

inline bool FakeOutput::Show(const Surface& picture) {
  Called();
  screen.log.push_back(name + " Show");
  shown = &picture;
  return !show_fails;
}

inline void FakeOutput::Release() {
  Called();
  screen.log.push_back(name + " Release");
  shown = nullptr;
}

inline bool FakeOutput::Ready() {
  Called();
  Answer();
  return !reading;
}

inline void FakeOutput::Present(std::span<const Rect> rectangles) {
  Called();
  screen.log.push_back(name + " Present");
  presented_while_busy |= reading;
  screen.now += sending;
  presented.emplace_back(rectangles.begin(), rectangles.end());
  present_times.push_back(screen.now);
  if (shown != nullptr) being_read = *shown;
  reading = true;
  answer_at = screen.now + takes;
  Answer();
}

inline void FakeOutput::Answer() {
  if (!reading || screen.now < answer_at) return;
  reading = false;
  // The picture must not have changed while the display read it.
  if (shown != nullptr && !(being_read == *shown)) changed_while_read = true;
}

}  // namespace marulex::testing
