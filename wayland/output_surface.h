// The full-screen surface on one output: an xdg_toplevel made full screen on that output, drawn
// in device pixels at the output's scale (integer, or fractional through a viewport where the
// compositor offers both), from two shared-memory buffers used in turn.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "player/screen.h"
#include "wayland/buffer_plan.h"
#include "wayland/globals.h"
#include "wayland/shm_buffer.h"

namespace marulex::wayland {

class OutputSurface final : public Output {
 public:
  OutputSurface(const Globals& globals, wl_output* output, const OutputFacts& facts);
  ~OutputSurface() override;
  OutputSurface(const OutputSurface&) = delete;
  OutputSurface& operator=(const OutputSurface&) = delete;

  // The output's mode, transform or scale changed.
  void OutputChanged(const OutputFacts& facts);
  // The compositor asked to close the surface.
  bool CloseAsked() const { return close_asked_; }
  // The buffers for the configured size could not be had.
  bool OutOfMemory() const { return out_of_memory_; }
  std::int32_t PlannedWidth() const { return plan_.width; }
  std::int32_t PlannedHeight() const { return plan_.height; }

  // Device pixels, once the compositor has said where the surface shows. The picture stays in
  // plain memory: the compositor holds the buffer it shows until another replaces it, so a frame
  // goes into whichever of the two buffers it has let go of, as a copy of what changed since
  // that buffer last took the picture.
  Size PlaySize() override { return buffers_[0] ? Size{plan_.width, plan_.height} : Size{}; }
  bool Show(const Surface& picture) override;
  void Release() override { picture_ = nullptr; }
  // A buffer is free.
  bool Ready() override;
  void Present(std::span<const Rect> changed) override;

 private:
  static void Configure(void* data, xdg_surface* surface, std::uint32_t serial);
  static void ToplevelConfigure(void* data, xdg_toplevel* toplevel, std::int32_t width,
                                std::int32_t height, wl_array* states);
  static void ToplevelClose(void* data, xdg_toplevel* toplevel);
  static void PreferredScale(void* data, wp_fractional_scale_v1* fractional, std::uint32_t scale);
  // Plans the buffers for what the compositor and the output said last; new buffers when the
  // plan changes.
  void Replan();

  const Globals& globals_;
  OutputFacts facts_;
  wl_surface* surface_ = nullptr;
  xdg_surface* xdg_surface_ = nullptr;
  xdg_toplevel* toplevel_ = nullptr;
  wp_viewport* viewport_ = nullptr;
  wp_fractional_scale_v1* fractional_ = nullptr;

  std::int32_t offered_width_ = 0;  // from the last toplevel configure
  std::int32_t offered_height_ = 0;
  bool configured_ = false;
  std::uint32_t fractional_scale_ = 0;  // in 120ths; 0 until the compositor says one
  BufferPlan plan_;
  const Surface* picture_ = nullptr;
  std::array<std::unique_ptr<ShmBuffer>, 2> buffers_;
  // The plan or the picture is not yet on the surface: the next present sets the plan and shows
  // the whole buffer.
  bool whole_pending_ = false;
  bool close_asked_ = false;
  bool out_of_memory_ = false;
};

}  // namespace marulex::wayland
