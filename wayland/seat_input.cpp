/*
 * Makes the input of one wl_seat end the saver. The seat's capabilities event gets a pointer,
 * keyboard or touch as each appears and lets go of each one that disappears. Their listeners set
 * the shared `ended` flag on a pressed key or button, any axis event, a touch down, or a pointer
 * motion that PointerHome counts as away from where the pointer entered. The devices and the seat
 * use their release requests when the bound version has them, and are destroyed locally otherwise.
 */
#include "wayland/seat_input.h"

#include <unistd.h>

namespace marulex::wayland {

namespace {

// The release requests came with version 3 of the devices, and of the seat with 5.
constexpr std::uint32_t kDeviceReleaseVersion = 3;
// The version given to the constructor is already capped at the bound version, so these compare
// against what the connection actually speaks.
constexpr std::uint32_t kSeatReleaseVersion = 5;

template <typename... Arguments>
void Ignore(void*, Arguments...) {}

}  // namespace

SeatInput::SeatInput(wl_seat* seat, std::uint32_t version, bool& ended)
    : seat_(seat), version_(version), ended_(ended) {
  static constexpr wl_seat_listener kSeat = {
      .capabilities = &SeatInput::Capabilities,
      .name = &Ignore,
  };
  wl_seat_add_listener(seat, &kSeat, this);
}

SeatInput::~SeatInput() {
  // Keeping no capability bits lets go of every device still held, before the seat itself is
  // released.
  ReleaseDevices(0);
  if (version_ >= kSeatReleaseVersion) {
    wl_seat_release(seat_);
  } else {
    wl_seat_destroy(seat_);
  }
}

// Lets go of each device whose capability bit is absent from `kept`, so a capabilities event that
// drops one device keeps the others. The devices share the seat's version, so one test chooses
// between release and destroy for all three.
void SeatInput::ReleaseDevices(std::uint32_t kept) {
  const bool release = version_ >= kDeviceReleaseVersion;
  if (pointer_ != nullptr && (kept & WL_SEAT_CAPABILITY_POINTER) == 0) {
    release ? wl_pointer_release(pointer_) : wl_pointer_destroy(pointer_);
    pointer_ = nullptr;
    // The pointer's home goes with the pointer, as at a leave.
    home_.Left();
  }
  if (keyboard_ != nullptr && (kept & WL_SEAT_CAPABILITY_KEYBOARD) == 0) {
    release ? wl_keyboard_release(keyboard_) : wl_keyboard_destroy(keyboard_);
    keyboard_ = nullptr;
  }
  if (touch_ != nullptr && (kept & WL_SEAT_CAPABILITY_TOUCH) == 0) {
    release ? wl_touch_release(touch_) : wl_touch_destroy(touch_);
    touch_ = nullptr;
  }
}

void SeatInput::Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
  auto* self = static_cast<SeatInput*>(data);
  // Devices that went are released first, and then newly offered ones are requested; a device
  // already held is kept and not requested twice.
  self->ReleaseDevices(capabilities);
  if ((capabilities & WL_SEAT_CAPABILITY_POINTER) != 0 && self->pointer_ == nullptr) {
    self->pointer_ = wl_seat_get_pointer(seat);
    // Events that are not needed still get Ignore, since libwayland calls the slot for each event
    // the compositor sends.
    static constexpr wl_pointer_listener kPointer = {
        .enter = &SeatInput::PointerEnter,
        .leave = &SeatInput::PointerLeave,
        .motion = &SeatInput::PointerMotion,
        .button = &SeatInput::PointerButton,
        .axis = &SeatInput::PointerAxis,
        .frame = &Ignore,
        .axis_source = &Ignore,
        .axis_stop = &Ignore,
        .axis_discrete = &Ignore,
        .axis_value120 = &Ignore,
    };
    wl_pointer_add_listener(self->pointer_, &kPointer, self);
  }
  if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && self->keyboard_ == nullptr) {
    // Of the keyboard events, only keymap needs handling, because its file descriptor arrives in
    // this process.
    self->keyboard_ = wl_seat_get_keyboard(seat);
    static constexpr wl_keyboard_listener kKeyboard = {
        .keymap = &SeatInput::Keymap,
        .enter = &Ignore,
        .leave = &Ignore,
        .key = &SeatInput::Key,
        .modifiers = &Ignore,
        .repeat_info = &Ignore,
    };
    wl_keyboard_add_listener(self->keyboard_, &kKeyboard, self);
  }
  if ((capabilities & WL_SEAT_CAPABILITY_TOUCH) != 0 && self->touch_ == nullptr) {
    self->touch_ = wl_seat_get_touch(seat);
    static constexpr wl_touch_listener kTouch = {
        .down = &SeatInput::TouchDown,
        .up = &Ignore,
        .motion = &Ignore,
        .frame = &Ignore,
        .cancel = &Ignore,
        .shape = &Ignore,
        .orientation = &Ignore,
    };
    wl_touch_add_listener(self->touch_, &kTouch, self);
  }
}

void SeatInput::PointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface*,
                             wl_fixed_t x, wl_fixed_t y) {
  auto* self = static_cast<SeatInput*>(data);
  // No cursor over the saver.
  wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
  // The entry point becomes the home and motion is measured from it, so entering alone does not
  // end the play.
  self->home_.Entered(x, y);
}

void SeatInput::PointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
  static_cast<SeatInput*>(data)->home_.Left();
}

void SeatInput::PointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  auto* self = static_cast<SeatInput*>(data);
  // Motion that PointerHome does not count as away is ignored.
  if (self->home_.MovedAway(x, y)) self->ended_ = true;
}

void SeatInput::PointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
                              std::uint32_t state) {
  // Only a press ends the play; a release, such as that of a button held when the saver appeared,
  // does not.
  if (state == WL_POINTER_BUTTON_STATE_PRESSED) static_cast<SeatInput*>(data)->ended_ = true;
}

void SeatInput::PointerAxis(void* data, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {
  // Any axis event ends the play, whatever its axis or value.
  static_cast<SeatInput*>(data)->ended_ = true;
}

void SeatInput::Keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) {
  // Which key it was does not matter.
  ::close(fd);
}

void SeatInput::Key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                    std::uint32_t state) {
  // Only a press ends the play, so releasing a key that was held as the saver appeared does not.
  if (state == WL_KEYBOARD_KEY_STATE_PRESSED) static_cast<SeatInput*>(data)->ended_ = true;
}

void SeatInput::TouchDown(void* data, wl_touch*, std::uint32_t, std::uint32_t, wl_surface*,
                          std::int32_t, wl_fixed_t, wl_fixed_t) {
  // A touch down ends the play; up, motion and the other touch events are ignored.
  static_cast<SeatInput*>(data)->ended_ = true;
}

}  // namespace marulex::wayland
