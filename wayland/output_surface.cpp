/*
 * Creates and drives one output's full-screen xdg_toplevel and presents frames from two
 * shared-memory buffers used in turn. The constructor asks for full screen and commits with no
 * buffer. The compositor's configure is acknowledged and calls Replan, which turns the offered
 * size, the output's facts and any fractional scale into a BufferPlan, and makes fresh buffers
 * when the plan changes. Show records the picture and marks it as wholly missed in each buffer.
 * Present picks a buffer the compositor has let go of, catches it up, attaches it, damages and
 * commits. whole_pending_ links these steps: Replan or Show set it, and the next Present then
 * applies scale, viewport and full damage.
 */
#include "wayland/output_surface.h"

namespace marulex::wayland {

namespace {

constexpr char kTitle[] = "Marulex";
constexpr char kAppId[] = "marulex-wayland";

// Fills the listener slots whose events need no answer; being variadic, it matches each callback's
// parameter list.
template <typename... Arguments>
void Ignore(void*, Arguments...) {}

}  // namespace

OutputSurface::OutputSurface(const Globals& globals, wl_output* output, const OutputFacts& facts)
    : globals_(globals), facts_(facts) {
  surface_ = wl_compositor_create_surface(globals.compositor);
  if (globals.viewporter != nullptr) {
    viewport_ = wp_viewporter_get_viewport(globals.viewporter, surface_);
    // A fractional scale is asked for only when there is a viewport, because the buffer can then
    // be mapped to the logical size only through that viewport.
    if (globals.fractional_scale != nullptr) {
      fractional_ =
          wp_fractional_scale_manager_v1_get_fractional_scale(globals.fractional_scale, surface_);
      static constexpr wp_fractional_scale_v1_listener kFractional = {
          .preferred_scale = &OutputSurface::PreferredScale};
      wp_fractional_scale_v1_add_listener(fractional_, &kFractional, this);
    }
  }
  xdg_surface_ = xdg_wm_base_get_xdg_surface(globals.wm_base, surface_);
  static constexpr xdg_surface_listener kSurface = {.configure = &OutputSurface::Configure};
  xdg_surface_add_listener(xdg_surface_, &kSurface, this);
  toplevel_ = xdg_surface_get_toplevel(xdg_surface_);
  static constexpr xdg_toplevel_listener kToplevel = {
      .configure = &OutputSurface::ToplevelConfigure,
      .close = &OutputSurface::ToplevelClose,
      .configure_bounds = &Ignore,
      .wm_capabilities = &Ignore,
  };
  xdg_toplevel_add_listener(toplevel_, &kToplevel, this);
  xdg_toplevel_set_title(toplevel_, kTitle);
  xdg_toplevel_set_app_id(toplevel_, kAppId);
  // The size arrives in the toplevel configure, and the xdg_surface configure that follows makes
  // it take effect.
  xdg_toplevel_set_fullscreen(toplevel_, output);
  // No buffer before the first configure: this commit only asks for it.
  wl_surface_commit(surface_);
}

OutputSurface::~OutputSurface() {
  // Objects made on the surface are destroyed before the surface itself; viewport_ and fractional_
  // exist only when their globals were offered.
  if (fractional_ != nullptr) wp_fractional_scale_v1_destroy(fractional_);
  if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
  xdg_toplevel_destroy(toplevel_);
  xdg_surface_destroy(xdg_surface_);
  wl_surface_destroy(surface_);
  // The buffers go after the surface that showed them, as members.
}

void OutputSurface::OutputChanged(const OutputFacts& facts) {
  facts_ = facts;
  // Before the first configure there is no offered size to plan for; Configure then plans with
  // these facts.
  if (configured_) Replan();
}

bool OutputSurface::Ready() {
  // Both buffers must exist; until Replan makes them, or when it fails to, no frame is drawn.
  if (!buffers_[0] || !buffers_[1]) return false;
  // At least one buffer is free unless the compositor holds both.
  return !buffers_[0]->Held() || !buffers_[1]->Held();
}

bool OutputSurface::Show(const Surface& picture) {
  picture_ = &picture;
  const Rect whole = picture.Bounds();
  for (auto& buffer : buffers_) {
    // Every buffer, held or not, has now missed the whole picture, so each one copies it fully the
    // next time it is chosen.
    if (buffer) buffer->Missed({&whole, 1});
  }
  whole_pending_ = true;
  return true;
}

void OutputSurface::Present(std::span<const Rect> changed) {
  // With no change and nothing pending there is no commit, and the buffer already shown stays in
  // place.
  if (picture_ == nullptr || (changed.empty() && !whole_pending_)) return;
  // This depends on Ready() having been true: it takes the first buffer unless the compositor
  // still holds it.
  ShmBuffer& next = buffers_[0]->Held() ? *buffers_[1] : *buffers_[0];
  // Both buffers record the change; the chosen one copies it at once, and the other keeps it until
  // its turn comes.
  for (auto& buffer : buffers_)
    buffer->Missed(changed);
  next.CatchUp(*picture_);
  wl_surface_attach(surface_, next.Buffer(), 0, 0);
  if (whole_pending_) {
    // Scale and viewport are set only with a new plan or picture, and together with damage over
    // the whole buffer, so the compositor redraws all of it.
    wl_surface_set_buffer_scale(surface_, plan_.buffer_scale);
    if (viewport_ != nullptr) {
      if (plan_.viewport) {
        wp_viewport_set_destination(viewport_, plan_.logical_width, plan_.logical_height);
      } else {
        // -1 x -1 unsets the destination, so the surface size follows from the buffer size and
        // buffer scale.
        wp_viewport_set_destination(viewport_, -1, -1);
      }
    }
    wl_surface_damage_buffer(surface_, 0, 0, plan_.width, plan_.height);
    whole_pending_ = false;
  } else {
    for (const Rect& rectangle : changed)
      wl_surface_damage_buffer(surface_, rectangle.x, rectangle.y, rectangle.width,
                               rectangle.height);
  }
  wl_surface_commit(surface_);
  // The buffer counts as held until the compositor's release event; Ready and the next Present
  // pass over it meanwhile.
  next.Attached();
}

void OutputSurface::Replan() {
  const BufferPlan plan = PlanBuffer(offered_width_, offered_height_, facts_,
                                     viewport_ != nullptr ? fractional_scale_ : 0);
  // The buffers_[0] test makes the first configure build the buffers even when the plan equals the
  // default one.
  if (plan == plan_ && buffers_[0]) return;
  plan_ = plan;
  whole_pending_ = true;
  for (auto& buffer : buffers_) {
    // Each old buffer is freed before its replacement is made, so both sizes are never in memory
    // together for the same slot.
    buffer.reset();
    buffer = ShmBuffer::Create(globals_.shm, plan.width, plan.height);
    // A failed buffer stays null, which keeps Ready false; the session sees OutOfMemory and ends
    // the play.
    if (!buffer) out_of_memory_ = true;
  }
}

void OutputSurface::Configure(void* data, xdg_surface* surface, std::uint32_t serial) {
  auto* self = static_cast<OutputSurface*>(data);
  xdg_surface_ack_configure(surface, serial);
  self->configured_ = true;
  // The size stored by ToplevelConfigure takes effect only here, at the acknowledged configure.
  self->Replan();
}

void OutputSurface::ToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width,
                                      std::int32_t height, wl_array*) {
  auto* self = static_cast<OutputSurface*>(data);
  // The size is only stored; 0 means the compositor leaves it open, and PlanBuffer receives it as
  // it is.
  self->offered_width_ = width;
  self->offered_height_ = height;
}

void OutputSurface::ToplevelClose(void* data, xdg_toplevel*) {
  static_cast<OutputSurface*>(data)->close_asked_ = true;
}

void OutputSurface::PreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
  auto* self = static_cast<OutputSurface*>(data);
  // The value is in 120ths, as the protocol sends it: 180 stands for a scale of 1.5.
  self->fractional_scale_ = scale;
  // Before the first configure nothing is planned yet; Configure later plans with this scale.
  if (self->configured_) self->Replan();
}

}  // namespace marulex::wayland
