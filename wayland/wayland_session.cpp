/*
 * Connects to the compositor and runs the player on it. Session binds the globals from the
 * registry, gives each seat a SeatInput, and makes a CompositorOutput for each wl_output, which
 * gets its OutputSurface once the output's facts are complete. The player takes Outputs and calls
 * Wait between ticks. Wait uses ppoll to wait on the display socket until the deadline, with the
 * end signals let in only during that wait, then checks the flags, close requests and
 * out-of-memory surfaces. TakeEndSignals has to run first; RunWayland turns failures into a status
 * and one line on stderr.
 */
#include "wayland/wayland_session.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <list>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "platform/posix/end_signals.h"
#include "player/player.h"
#include "player/screen.h"
#include "scene/atlas.h"
#include "wayland/globals.h"
#include "wayland/output_surface.h"
#include "wayland/seat_input.h"

namespace marulex::wayland {

namespace {

// The versions it speaks: higher ones add events it would have to answer.
constexpr std::uint32_t kCompositorVersion = 4;
constexpr std::uint32_t kWmBaseVersion = 5;
constexpr std::uint32_t kSeatVersion = 5;
// The output listener also fills name and description, which only a version-4 output would send.
constexpr std::uint32_t kOutputVersion = 3;

// Only the signal handler writes this; volatile sig_atomic_t is the type a handler may set while
// the main flow reads it.
volatile sig_atomic_t end_signal = 0;

// Stores the last end signal received; Ended() reads it after ppoll returns.
void EndSignal(int signal_number) {
  end_signal = signal_number;
}

void Say(const std::string& text) {
  std::fprintf(stderr, "marulex-wayland: %s\n", text.c_str());
}

template <typename... Arguments>
void Ignore(void*, Arguments...) {}

class Session;

// One output of the compositor's, with its surface once its facts are known.
struct CompositorOutput {
  // The listener data is the CompositorOutput, so OutputDone needs this back pointer to reach
  // Session::Cover.
  Session* session = nullptr;
  // This is the registry name, which GlobalRemove matches against.
  std::uint32_t name = 0;
  wl_output* output = nullptr;
  // The bound version, capped at kOutputVersion, decides between release and destroy and whether
  // done events come.
  std::uint32_t version = 0;
  OutputFacts facts;
  std::unique_ptr<OutputSurface> surface;

  ~CompositorOutput() {
    // The surface goes before the output it is full screen on.
    surface.reset();
    if (version >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
      wl_output_release(output);
    } else {
      wl_output_destroy(output);
    }
  }
};

struct Seat {
  std::uint32_t name = 0;
  std::unique_ptr<SeatInput> input;
};

// The player's screen on the compositor: an output of the player for each output of the
// compositor's that has its surface.
class Session final : public Screen {
 public:
  Session(wl_display* display, const sigset_t& wait_mask)
      : display_(display), wait_mask_(wait_mask) {}

  ~Session() override {
    // Outputs and seats go first, since their surfaces and devices were made from the globals
    // below; the flush sends every destroy request before the caller disconnects.
    outputs_.clear();
    seats_.clear();
    if (globals_.fractional_scale != nullptr)
      wp_fractional_scale_manager_v1_destroy(globals_.fractional_scale);
    if (globals_.viewporter != nullptr) wp_viewporter_destroy(globals_.viewporter);
    if (globals_.wm_base != nullptr) xdg_wm_base_destroy(globals_.wm_base);
    if (globals_.shm != nullptr) wl_shm_destroy(globals_.shm);
    if (globals_.compositor != nullptr) wl_compositor_destroy(globals_.compositor);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    wl_display_flush(display_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Binds what it needs of the compositor; false (with Problem() said) when it lacks that.
  bool Connect() {
    registry_ = wl_display_get_registry(display_);
    static constexpr wl_registry_listener kRegistry = {.global = &Session::Global,
                                                       .global_remove = &Session::GlobalRemove};
    wl_registry_add_listener(registry_, &kRegistry, this);
    // One roundtrip delivers every global the registry holds at connect time, so the checks below
    // see all of them; the outputs' own events come at later dispatches.
    if (wl_display_roundtrip(display_) < 0) return Lost();
    if (globals_.wm_base == nullptr) {
      return Fail(
          "the compositor offers no xdg-shell (xdg_wm_base): there is no way to cover "
          "its outputs");
    }
    if (globals_.compositor == nullptr || globals_.shm == nullptr) {
      return Fail("the compositor offers no wl_compositor or no wl_shm");
    }
    return true;
  }

  std::span<marulex::Output* const> Outputs() override {
    // The list is rebuilt on each call, leaving out outputs that have no surface yet; the span
    // stays valid until the next call.
    shown_.clear();
    for (const auto& output : outputs_) {
      if (output->surface) shown_.push_back(output->surface.get());
    }
    return shown_;
  }

  // Ends the play on input, an end signal, the compositor's close or its going, and buffers that
  // do not fit in memory.
  bool Wait(PlayClock::time_point deadline) override {
    // Checking before the wait lets input handled during the last wait end the play without
    // waiting again.
    if (Ended()) return false;
    if (!WaitForEvents(deadline)) return Lost();
    return !Ended();
  }

  // The exit status once the play has ended, and the line to say, if any.
  int Status() const { return status_; }
  const std::string& Problem() const { return problem_; }

 private:
  bool Ended() {
    // Any one output that is asked to close or is short of memory ends the whole play, not just
    // that output.
    if (end_signal != 0 || ended_) return true;
    for (const auto& output : outputs_) {
      if (!output->surface) continue;
      if (output->surface->CloseAsked()) return true;
      if (output->surface->OutOfMemory()) {
        // Fail records the line and status 1, and Ended still returns true, so Wait ends the play.
        Fail("not enough memory for a " + std::to_string(output->surface->PlannedWidth()) + "x" +
             std::to_string(output->surface->PlannedHeight()) + " output");
        return true;
      }
    }
    return false;
  }

  // Records why the program cannot go on; false, for the caller to return.
  bool Fail(const std::string& problem) {
    status_ = 1;
    problem_ = problem;
    return false;
  }

  // Sends what is queued, waits for the compositor's events until `until` (the end signals are
  // let through meanwhile) and handles them. False when the connection is lost.
  bool WaitForEvents(PlayClock::time_point until) {
    // prepare_read refuses while events are already queued; those are dispatched until the queue
    // is empty, or they would sit waiting behind the poll.
    while (wl_display_prepare_read(display_) != 0) {
      if (wl_display_dispatch_pending(display_) < 0) return false;
    }
    // EAGAIN means the socket is full and the rest goes out at a later flush; any other error
    // loses the connection, and the prepared read has to be cancelled.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display_);
      return false;
    }
    // A deadline already past gives a zero timeout, so ppoll only looks at the socket once. For
    // example, 24.5 ms left becomes {0, 24500000}.
    const auto nanoseconds = std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::nanoseconds>(until - PlayClock::now()).count());
    const timespec timeout = {static_cast<time_t>(nanoseconds / 1'000'000'000),
                              static_cast<long>(nanoseconds % 1'000'000'000)};
    pollfd connection = {wl_display_get_fd(display_), POLLIN, 0};
    // wait_mask_ unblocks the end signals only for the duration of this call, so a signal sent
    // after Ended() was checked interrupts ppoll instead of being lost.
    const int ready = ::ppoll(&connection, 1, &timeout, &wait_mask_);
    // ready is 0 on a timeout and -1 on an error or a signal; in both cases the read is cancelled
    // and dispatch still runs.
    if (ready > 0) {
      if (wl_display_read_events(display_) < 0) return false;
    } else {
      wl_display_cancel_read(display_);
    }
    // The listeners run here and update outputs, seats and ended_ before Wait checks Ended again.
    return wl_display_dispatch_pending(display_) >= 0;
  }

  bool Lost() {
    const wl_interface* interface = nullptr;
    std::uint32_t id = 0;
    // EPROTO means the compositor sent a protocol error, whose interface and code go into the
    // line.
    if (wl_display_get_error(display_) == EPROTO) {
      const std::uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
      return Fail("the compositor ended the connection for a protocol error (" +
                  std::string(interface != nullptr ? interface->name : "unknown") + " error " +
                  std::to_string(code) + ")");
    }
    return Fail("lost the connection to the Wayland compositor");
  }

  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    auto* self = static_cast<Session*>(data);
    // Each global is bound at the lower of the offered version and the one spoken: a wl_compositor
    // offered at 6 is bound at 4.
    const auto bind = [&](const wl_interface& kind, std::uint32_t most) {
      return wl_registry_bind(registry, name, &kind, std::min(version, most));
    };
    Globals& globals = self->globals_;
    const std::string_view which = interface;
    // Only the first of each single global is bound; a second one offered is skipped.
    if (which == wl_compositor_interface.name && globals.compositor == nullptr) {
      globals.compositor =
          static_cast<wl_compositor*>(bind(wl_compositor_interface, kCompositorVersion));
    } else if (which == wl_shm_interface.name && globals.shm == nullptr) {
      globals.shm = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
      // Format events need no answer, because XRGB8888 is a format every wl_shm has to support.
      static constexpr wl_shm_listener kShm = {.format = &Ignore};
      wl_shm_add_listener(globals.shm, &kShm, self);
    } else if (which == xdg_wm_base_interface.name && globals.wm_base == nullptr) {
      globals.wm_base = static_cast<xdg_wm_base*>(bind(xdg_wm_base_interface, kWmBaseVersion));
      // Each ping is answered with a pong, or the compositor may treat the client as unresponsive.
      static constexpr xdg_wm_base_listener kWmBase = {.ping = &Session::Ping};
      xdg_wm_base_add_listener(globals.wm_base, &kWmBase, self);
    } else if (which == wp_viewporter_interface.name && globals.viewporter == nullptr) {
      globals.viewporter = static_cast<wp_viewporter*>(bind(wp_viewporter_interface, 1));
    } else if (which == wp_fractional_scale_manager_v1_interface.name &&
               globals.fractional_scale == nullptr) {
      globals.fractional_scale = static_cast<wp_fractional_scale_manager_v1*>(
          bind(wp_fractional_scale_manager_v1_interface, 1));
    } else if (which == wl_seat_interface.name) {
      // Every seat gets its own SeatInput, and all of them set the same ended_ flag.
      auto* seat = static_cast<wl_seat*>(bind(wl_seat_interface, kSeatVersion));
      self->seats_.push_back(
          {name, std::make_unique<SeatInput>(seat, std::min(version, kSeatVersion), self->ended_)});
    } else if (which == wl_output_interface.name) {
      auto output = std::make_unique<CompositorOutput>();
      output->session = self;
      output->name = name;
      output->version = std::min(version, kOutputVersion);
      output->output = static_cast<wl_output*>(bind(wl_output_interface, kOutputVersion));
      static constexpr wl_output_listener kOutput = {
          .geometry = &Session::OutputGeometry,
          .mode = &Session::OutputMode,
          .done = &Session::OutputDone,
          .scale = &Session::OutputScale,
          .name = &Ignore,
          .description = &Ignore,
      };
      wl_output_add_listener(output->output, &kOutput, output.get());
      // Before version 2 no done event follows the output's facts.
      if (output->version < WL_OUTPUT_DONE_SINCE_VERSION) self->Cover(*output);
      self->outputs_.push_back(std::move(output));
    }
  }

  static void GlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto* self = static_cast<Session*>(data);
    // An output that goes takes its surface along; the others play on.
    self->outputs_.remove_if([name](const auto& output) { return output->name == name; });
    // Registry names are unique, so at most one entry across the two lists is removed.
    self->seats_.remove_if([name](const Seat& seat) { return seat.name == name; });
  }

  static void Ping(void*, xdg_wm_base* wm_base, std::uint32_t serial) {
    xdg_wm_base_pong(wm_base, serial);
  }

  static void OutputGeometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t, std::int32_t, const char*, const char*,
                             std::int32_t transform) {
    // Only the transform is kept from the geometry event.
    static_cast<CompositorOutput*>(data)->facts.transform = transform;
  }

  static void OutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                         std::int32_t height, std::int32_t) {
    // Only the current mode counts; the other modes the output lists are skipped.
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    auto* output = static_cast<CompositorOutput*>(data);
    output->facts.mode_width = width;
    output->facts.mode_height = height;
  }

  static void OutputScale(void* data, wl_output*, std::int32_t scale) {
    static_cast<CompositorOutput*>(data)->facts.scale = scale;
  }

  // The output's facts are complete: it gets its surface, or its surface learns them.
  static void OutputDone(void* data, wl_output*) {
    auto* output = static_cast<CompositorOutput*>(data);
    // A done after the first one means the facts changed, and the surface replans if it has been
    // configured.
    if (output->surface) {
      output->surface->OutputChanged(output->facts);
    } else {
      output->session->Cover(*output);
    }
  }

  void Cover(CompositorOutput& output) {
    // The surface holds globals_ by reference, and ~Session clears outputs_ before it destroys any
    // global.
    output.surface = std::make_unique<OutputSurface>(globals_, output.output, output.facts);
  }

  wl_display* display_;
  // A reference to the caller's mask, which has to outlive the session.
  const sigset_t& wait_mask_;
  wl_registry* registry_ = nullptr;
  Globals globals_;
  std::list<std::unique_ptr<CompositorOutput>> outputs_;
  // This is the storage behind the span that Outputs returns.
  std::vector<marulex::Output*> shown_;
  int status_ = 0;
  std::string problem_;
  std::list<Seat> seats_;
  // Any SeatInput sets this on input that ends the play.
  bool ended_ = false;
};

}  // namespace

// Blocks the end signals and installs EndSignal for them, then returns the previous mask with
// those signals removed. That is the mask ppoll waits with, so the signals arrive only during the
// wait.
sigset_t TakeEndSignals() {
  sigset_t end_signals;
  sigemptyset(&end_signals);
  for (const int signal_number : posix::kEndSignals)
    sigaddset(&end_signals, signal_number);
  sigset_t wait_mask;
  ::sigprocmask(SIG_BLOCK, &end_signals, &wait_mask);
  for (const int signal_number : posix::kEndSignals)
    sigdelset(&wait_mask, signal_number);
  struct sigaction action = {};
  action.sa_handler = &EndSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : posix::kEndSignals)
    ::sigaction(signal_number, &action, nullptr);
  return wait_mask;
}

int RunWayland(const HackOptions& options, const sigset_t& wait_mask) {
  // The library's own messages would come beside the one line that says what went wrong.
  wl_log_set_handler_client([](const char*, va_list) {});
  // nullptr makes the library use WAYLAND_DISPLAY, which the message below quotes.
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    Say(std::string("cannot connect to a Wayland compositor (WAYLAND_DISPLAY \"") +
        (name != nullptr ? name : "") + "\")");
    return 1;
  }
  int status = 0;
  {
    // The session ends with this scope, so all its proxies are destroyed before the display is
    // disconnected.
    Session session(display, wait_mask);
    if (session.Connect()) {
      // The atlas lives in this scope, past Play, as the plays built on it require.
      const Surface atlas = LoadAtlas();
      const PlayEnd end = Play(session, atlas, {options.scene, options.ball_count});
      // A memory shortage the player finds comes back with the output's size; one that a surface
      // finds comes through Problem() below.
      if (end.reason == PlayEnd::kNoMemory) {
        Say("not enough memory for a " + std::to_string(end.size.width) + "x" +
            std::to_string(end.size.height) + " output");
        status = 1;
      }
    }
    if (!session.Problem().empty()) Say(session.Problem());
    // The player's memory failure takes precedence; otherwise the session's status applies, which
    // is 1 after any Fail.
    if (status == 0) status = session.Status();
  }
  wl_display_disconnect(display);
  return status;
}

}  // namespace marulex::wayland
