#include "hack/hack_run.h"

#include <poll.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "hack/hack_target.h"
#include "platform/x11/presenter.h"
#include "platform/x11/shared_pixels.h"
#include "player/sized_animation.h"
#include "scene/atlas.h"

namespace marulex::hack {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTick = std::chrono::milliseconds(Animation::kTickMilliseconds);
constexpr std::array<int, 3> kEndSignals = {SIGTERM, SIGINT, SIGHUP};

void Say(const std::string& text) {
  std::fprintf(stderr, "marulex-hack: %s\n", text.c_str());
}

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

class Hack {
 public:
  Hack(xcb_connection_t* connection, HackTarget target, HackAnimation& animation,
       const sigset_t& wait_mask)
      : connection_(connection), target_(target), animation_(animation), wait_mask_(wait_mask) {}

  int Run() {
    Clock::time_point next_tick = Clock::now() + kTick;
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
        Handle(event);
      if (xcb_connection_has_error(connection_) != 0) {
        Say("lost the connection to the X server");
        return 1;
      }
      if (ended_) return 0;

      if (!animation_.SetUpFor(target_.width, target_.height)) {
        if (const std::optional<int> failed = SetUp()) return *failed;
        next_tick = Clock::now() + kTick;
        continue;
      }
      if (!exposed_.empty()) {
        presenter_->Put(exposed_);
        exposed_.clear();
        continue;  // events may have come in meanwhile
      }
      const Clock::time_point now = Clock::now();
      if (now >= next_tick) {
        // The server may still be reading the last frame from the picture's memory.
        presenter_->WaitUntilTaken();
        presenter_->Put(animation_.Tick());
        // Late ticks are not made up.
        next_tick += kTick;
        if (next_tick <= now) next_tick = now + kTick;
        continue;
      }
      if (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_)) {
        Handle(event);
        continue;
      }
      Wait(next_tick - now);
    }
  }

 private:
  // Sets the scene up for the window's size; the exit status when that cannot be done.
  std::optional<int> SetUp() {
    presenter_.reset();
    try {
      // The picture in memory the server reads, where it can.
      animation_.SetUp(target_.width, target_.height,
                       static_cast<std::uint32_t>(std::time(nullptr)), &x11::SharedPixels::Create);
    } catch (const std::bad_alloc&) {
      Say("not enough memory for a " + std::to_string(target_.width) + "x" +
          std::to_string(target_.height) + " window");
      return 1;
    }
    const Surface& picture = animation_.Picture();
    presenter_ = x11::Presenter::Create(connection_, target_.window, picture);
    if (!presenter_) {
      if (!WindowExists()) return 0;  // it went while we looked at it
      Say("cannot draw into window " + Hex(target_.window) + ": its pixels are not 24-bit RGB");
      return 1;
    }
    // The window's old content belongs to another size (or to whoever drew there before).
    exposed_.assign(1, picture.Bounds());
    return std::nullopt;
  }

  bool WindowExists() {
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, target_.window), nullptr);
    std::free(geometry);
    return geometry != nullptr;
  }

  void Handle(xcb_generic_event_t* event) {
    const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
    switch (event->response_type & 0x7F) {
      case 0: {
        const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event);
        // The window was destroyed before its DestroyNotify reached us.
        if (error->error_code == XCB_WINDOW || error->error_code == XCB_DRAWABLE) {
          ended_ = true;
        } else if (!error_said_) {
          error_said_ = true;
          Say("the X server refused a request (error " + std::to_string(error->error_code) +
              ", request " + std::to_string(error->major_code) + ")");
        }
        break;
      }
      case XCB_EXPOSE: {
        const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
        if (expose->window == target_.window) {
          exposed_.push_back({expose->x, expose->y, expose->width, expose->height});
        }
        break;
      }
      case XCB_CONFIGURE_NOTIFY: {
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (configure->window == target_.window) {
          target_.width = configure->width;
          target_.height = configure->height;
        }
        break;
      }
      case XCB_DESTROY_NOTIFY: {
        const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (destroyed->window == target_.window) ended_ = true;
        break;
      }
      case XCB_CLIENT_MESSAGE: {
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (target_.own && message->window == target_.window &&
            message->type == target_.wm_protocols && message->format == 32 &&
            message->data.data32[0] == target_.wm_delete_window) {
          ended_ = true;
        }
        break;
      }
      default:
        break;
    }
  }

  // Waits for X events until `timeout` has passed; the end signals are let through meanwhile.
  void Wait(Clock::duration timeout) {
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count();
    const timespec wait = {static_cast<time_t>(nanoseconds / 1'000'000'000),
                           static_cast<long>(nanoseconds % 1'000'000'000)};
    pollfd x = {xcb_get_file_descriptor(connection_), POLLIN, 0};
    ::ppoll(&x, 1, &wait, &wait_mask_);
  }

  xcb_connection_t* connection_;
  HackTarget target_;
  HackAnimation& animation_;
  const sigset_t& wait_mask_;
  std::unique_ptr<x11::Presenter> presenter_;
  std::vector<Rect> exposed_;
  bool ended_ = false;
  bool error_said_ = false;
};

}  // namespace

sigset_t BlockEndSignals() {
  sigset_t end_signals;
  sigemptyset(&end_signals);
  for (const int signal_number : kEndSignals)
    sigaddset(&end_signals, signal_number);
  sigset_t wait_mask;
  ::sigprocmask(SIG_BLOCK, &end_signals, &wait_mask);
  for (const int signal_number : kEndSignals)
    sigdelset(&wait_mask, signal_number);
  // The daemon stops its hacks with SIGTERM and logs an end by it as a normal one.
  ::signal(SIGTERM, SIG_DFL);
  return wait_mask;
}

int RunHack(const HackOptions& options, const sigset_t& wait_mask) {
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> closing(connection,
                                                                             &xcb_disconnect);
  if (xcb_connection_has_error(connection) != 0) {
    const char* display = std::getenv("DISPLAY");
    Say(std::string("cannot open display \"") + (display != nullptr ? display : "") + "\"");
    return 1;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number && screens.rem > 0; ++i)
    xcb_screen_next(&screens);
  if (screens.rem <= 0) {
    Say("the display has no screen " + std::to_string(screen_number));
    return 1;
  }

  auto target = OpenTarget(connection, screens.data, options);
  if (const auto* problem = std::get_if<std::string>(&target)) {
    Say(*problem);
    return 1;
  }
  const Surface atlas = LoadAtlas();
  HackAnimation animation(atlas, options.mode_setting, options.ball_count);
  return Hack(connection, std::get<HackTarget>(target), animation, wait_mask).Run();
}

}  // namespace marulex::hack
