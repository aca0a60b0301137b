#include "wayland/buffer_plan.h"

#include <algorithm>

namespace marulex::wayland {

namespace {

std::int32_t Scaled(std::int32_t logical, std::uint32_t fractional_scale) {
  const std::int64_t units = std::int64_t{logical} * fractional_scale;
  return static_cast<std::int32_t>((units + 60) / 120);
}

// How many units of `scale` pixels cover `pixels` (at least one).
std::int32_t UnitsCovering(std::int32_t pixels, std::int32_t scale) {
  return static_cast<std::int32_t>((std::max<std::int64_t>(pixels, 1) + scale - 1) / scale);
}

}  // namespace

BufferPlan PlanBuffer(std::int32_t logical_width, std::int32_t logical_height,
                      const OutputFacts& output, std::uint32_t fractional_scale) {
  const std::int32_t scale = std::clamp(output.scale, 1, kLargestBufferSide);
  if (logical_width <= 0 || logical_height <= 0) {
    const bool turned = (output.transform & 1) != 0;
    const std::int32_t pixels_across = turned ? output.mode_height : output.mode_width;
    const std::int32_t pixels_down = turned ? output.mode_width : output.mode_height;
    // A logical unit holds `scale` pixels; a part unit at the edge still shows.
    logical_width = UnitsCovering(pixels_across, scale);
    logical_height = UnitsCovering(pixels_down, scale);
  }
  fractional_scale = std::min<std::uint32_t>(fractional_scale, 120u * kLargestBufferSide);

  BufferPlan plan;
  if (fractional_scale > 0) {
    plan.logical_width = std::min(logical_width, kLargestBufferSide);
    plan.logical_height = std::min(logical_height, kLargestBufferSide);
    plan.width = std::clamp(Scaled(plan.logical_width, fractional_scale), 1, kLargestBufferSide);
    plan.height = std::clamp(Scaled(plan.logical_height, fractional_scale), 1, kLargestBufferSide);
    plan.viewport = true;
    return plan;
  }
  // A buffer at an integer scale must be a whole number of logical units each way.
  plan.logical_width = std::min(logical_width, kLargestBufferSide / scale);
  plan.logical_height = std::min(logical_height, kLargestBufferSide / scale);
  plan.buffer_scale = scale;
  plan.width = plan.logical_width * scale;
  plan.height = plan.logical_height * scale;
  return plan;
}

}  // namespace marulex::wayland
