// How a full-screen surface is drawn in device pixels: the compositor gives the surface's size in
// its logical units, and the output's scale says how many device pixels each unit holds.
#pragma once

#include <cstdint>

namespace marulex::wayland {

struct BufferPlan {
  // The buffer, in device pixels: the size the scene plays at.
  std::int32_t width = 0;
  std::int32_t height = 0;
  // For wl_surface.set_buffer_scale.
  std::int32_t buffer_scale = 1;
  // Whether the buffer is shown at the logical size through a viewport (a fractional scale).
  bool viewport = false;
  // The surface's size in logical units, the viewport's destination.
  std::int32_t logical_width = 0;
  std::int32_t logical_height = 0;

  friend bool operator==(const BufferPlan&, const BufferPlan&) = default;
};

struct OutputFacts {
  // The output's current mode in device pixels, before its transform.
  std::int32_t mode_width = 0;
  std::int32_t mode_height = 0;
  // wl_output's transform: the odd values turn the output a quarter.
  std::int32_t transform = 0;
  // wl_output's integer scale.
  std::int32_t scale = 1;
};

// No side of a buffer passes this many device pixels, whatever the compositor asks.
inline constexpr std::int32_t kLargestBufferSide = 16384;

// The buffer for a surface that the compositor configured at logical_width x logical_height (0
// for either: the client chooses, and a full-screen surface takes the output's size) on `output`.
// `fractional_scale` is the preferred scale in 120ths when the compositor said one and a viewport
// can show it, else 0: the buffer then has the surface's size times that scale, rounded half away
// from zero, at buffer scale 1. Otherwise the buffer takes the output's integer scale.
BufferPlan PlanBuffer(std::int32_t logical_width, std::int32_t logical_height,
                      const OutputFacts& output, std::uint32_t fractional_scale);

}  // namespace marulex::wayland
