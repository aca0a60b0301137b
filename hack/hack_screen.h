// The window marulex-hack draws into, as the player's screen with its one output: the X events of
// that window (its size, what the server asks to be drawn again, its end) and the presentation of
// the picture to it.
#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "hack/hack_target.h"
#include "platform/x11/presenter.h"
#include "player/screen.h"

namespace marulex::hack {

class HackScreen final : public Screen, public Output {
 public:
  // `connection` must outlive the screen.
  HackScreen(xcb_connection_t* connection, HackTarget target);

  std::span<Output* const> Outputs() override { return outputs_; }
  // Ends (false) when the window goes, its close box is used or the connection is lost.
  bool Wait(PlayClock::time_point deadline) override;

  Size PlaySize() override { return {target_.width, target_.height}; }
  // Memory the server reads, where it can.
  std::unique_ptr<PixelMemory> PictureMemory(std::int32_t width, std::int32_t height) override;
  bool Show(const Surface& picture) override;
  void Release() override {
    presenter_.reset();
    awaited_ = false;
  }
  bool Ready() override;
  // Also draws again what the server asked for since the last present.
  void Present(std::span<const Rect> rectangles) override;

  // Once the play has ended through Wait() or Show(): the exit status, and what to say on
  // stderr (nothing when the end is an ordinary one).
  int Status() const { return status_; }
  const std::string& Problem() const { return problem_; }

 private:
  // Whether the server has taken what was presented (reads its answer, never waits).
  bool Taken();
  // Handles the events that have come; true when there were any.
  bool TakeEvents(bool read);
  void Handle(const xcb_generic_event_t& event);
  void End(int status, std::string problem = {});
  bool WindowExists();

  xcb_connection_t* connection_;
  HackTarget target_;
  Output* outputs_[1] = {this};
  std::unique_ptr<x11::Presenter> presenter_;
  std::vector<Rect> exposed_;
  std::vector<Rect> presented_;
  bool awaited_ = false;  // the player asked whether the server took the last present: not yet
  bool ended_ = false;
  bool error_said_ = false;
  int status_ = 0;
  std::string problem_;
};

}  // namespace marulex::hack
