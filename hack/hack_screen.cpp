#include "hack/hack_screen.h"

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/x11/shared_pixels.h"
#include "platform/x11/xcb_reply.h"

namespace marulex::hack {

namespace {

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

}  // namespace

HackScreen::HackScreen(xcb_connection_t* connection, HackTarget target)
    : connection_(connection), target_(target) {}

bool HackScreen::Wait(PlayClock::time_point deadline) {
  // The server's word that it has taken a frame matters only once the player has asked for it
  // and it had not come: until then it waits in the socket, and waking for it would cost a
  // second wake-up every tick. The window's socket is read only when the poll found something
  // in it (or xcb holds events read already).
  bool read = false;
  bool looked = false;
  for (;;) {
    bool came = TakeEvents(read);
    const bool answered = awaited_ && Taken();
    // Looking for the present's answer may have read events too.
    came |= TakeEvents(/*read=*/false);
    if (xcb_connection_has_error(connection_) != 0) End(1, "lost the connection to the X server");
    if (ended_) return false;
    const PlayClock::time_point now = Now();
    if (came || answered || (looked && now >= deadline)) return true;

    // Nothing is left unread on our side: wait for the server, on the window's connection and,
    // when the player waits for it, on the one its answer to a present comes on.
    pollfd watched[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {-1, POLLIN, 0}};
    if (awaited_ && presenter_->AnswerConnection() != connection_) {
      watched[1].fd = xcb_get_file_descriptor(presenter_->AnswerConnection());
    }
    const auto left = std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count());
    const timespec timeout = {static_cast<time_t>(left / 1'000'000'000),
                              static_cast<long>(left % 1'000'000'000)};
    ::ppoll(watched, watched[1].fd < 0 ? 1 : 2, &timeout, nullptr);
    looked = true;
    read = watched[0].revents != 0;
  }
}

bool HackScreen::Ready() {
  // Asked and not yet: the next Wait() watches for the answer.
  awaited_ = !Taken();
  return !awaited_;
}

bool HackScreen::Taken() {
  return !presenter_ || presenter_->Taken();
}

std::unique_ptr<PixelMemory> HackScreen::PictureMemory(std::int32_t width, std::int32_t height) {
  return x11::SharedPixels::Create(width, height);
}

bool HackScreen::Show(const Surface& picture) {
  presenter_ = x11::Presenter::Create(connection_, target_.window, picture);
  // The first frame of the new picture covers the whole window.
  exposed_.clear();
  if (presenter_) return true;
  // A window that went while we looked at it ends the program quietly.
  if (WindowExists()) {
    End(1, "cannot draw into window " + Hex(target_.window) + ": its pixels are not 24-bit RGB");
  } else {
    End(0);
  }
  return false;
}

void HackScreen::Present(std::span<const Rect> rectangles) {
  if (!presenter_) return;
  if (exposed_.empty()) {
    presenter_->Put(rectangles);
    return;
  }
  presented_.assign(rectangles.begin(), rectangles.end());
  presented_.insert(presented_.end(), exposed_.begin(), exposed_.end());
  exposed_.clear();
  presenter_->Put(presented_);
}

bool HackScreen::TakeEvents(bool read) {
  bool came = false;
  while (const auto event = x11::Owned(read ? xcb_poll_for_event(connection_)
                                            : xcb_poll_for_queued_event(connection_))) {
    Handle(*event);
    came = true;
  }
  return came;
}

void HackScreen::Handle(const xcb_generic_event_t& event) {
  switch (event.response_type & 0x7F) {
    case 0: {
      const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
      // The window was destroyed before its DestroyNotify reached us.
      if (error.error_code == XCB_WINDOW || error.error_code == XCB_DRAWABLE) {
        End(0);
      } else if (!error_said_) {
        error_said_ = true;
        std::fprintf(stderr,
                     "marulex-hack: the X server refused a request (error %d, request %d)\n",
                     error.error_code, error.major_code);
      }
      break;
    }
    case XCB_EXPOSE: {
      const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
      if (expose.window == target_.window) {
        exposed_.push_back({expose.x, expose.y, expose.width, expose.height});
      }
      break;
    }
    case XCB_CONFIGURE_NOTIFY: {
      const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
      if (configure.window == target_.window) {
        target_.width = configure.width;
        target_.height = configure.height;
      }
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto& destroyed = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
      if (destroyed.window == target_.window) End(0);
      break;
    }
    case XCB_CLIENT_MESSAGE: {
      const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
      if (target_.own && message.window == target_.window && message.type == target_.wm_protocols &&
          message.format == 32 && message.data.data32[0] == target_.wm_delete_window) {
        End(0);
      }
      break;
    }
    default:
      break;
  }
}

void HackScreen::End(int status, std::string problem) {
  if (ended_) return;
  ended_ = true;
  status_ = status;
  problem_ = std::move(problem);
}

bool HackScreen::WindowExists() {
  return x11::Owned(xcb_get_geometry_reply(
             connection_, xcb_get_geometry(connection_, target_.window), nullptr)) != nullptr;
}

}  // namespace marulex::hack
