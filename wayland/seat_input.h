// The input of one seat, which ends the saver: any key, any pointer button or wheel, a pointer
// motion away from where the pointer entered the saver's surface, a touch. The cursor is hidden
// over the saver's surfaces.
#pragma once

#include <wayland-client.h>

#include <cstdint>

#include "player/pointer_home.h"

namespace marulex::wayland {

class SeatInput {
 public:
  // `ended` becomes true at the first input that ends the saver; it must outlive the seat.
  SeatInput(wl_seat* seat, std::uint32_t version, bool& ended);
  ~SeatInput();
  SeatInput(const SeatInput&) = delete;
  SeatInput& operator=(const SeatInput&) = delete;

 private:
  static void Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities);
  static void PointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial,
                           wl_surface* surface, wl_fixed_t x, wl_fixed_t y);
  static void PointerLeave(void* data, wl_pointer* pointer, std::uint32_t serial,
                           wl_surface* surface);
  static void PointerMotion(void* data, wl_pointer* pointer, std::uint32_t time, wl_fixed_t x,
                            wl_fixed_t y);
  static void PointerButton(void* data, wl_pointer* pointer, std::uint32_t serial,
                            std::uint32_t time, std::uint32_t button, std::uint32_t state);
  static void PointerAxis(void* data, wl_pointer* pointer, std::uint32_t time, std::uint32_t axis,
                          wl_fixed_t value);
  static void Keymap(void* data, wl_keyboard* keyboard, std::uint32_t format, std::int32_t fd,
                     std::uint32_t size);
  static void Key(void* data, wl_keyboard* keyboard, std::uint32_t serial, std::uint32_t time,
                  std::uint32_t key, std::uint32_t state);
  static void TouchDown(void* data, wl_touch* touch, std::uint32_t serial, std::uint32_t time,
                        wl_surface* surface, std::int32_t id, wl_fixed_t x, wl_fixed_t y);
  void ReleaseDevices(std::uint32_t kept);

  wl_seat* seat_;
  std::uint32_t version_;
  bool& ended_;
  wl_pointer* pointer_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  wl_touch* touch_ = nullptr;
  PointerHome home_;
};

}  // namespace marulex::wayland
