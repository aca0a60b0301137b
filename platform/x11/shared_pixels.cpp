#include "platform/x11/shared_pixels.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include "platform/posix/end_signals.h"
#include "platform/x11/xcb_reply.h"

namespace marulex::x11 {

std::unique_ptr<SharedPixels> SharedPixels::Create(std::int32_t width, std::int32_t height) {
  // Requests carry sizes in 16 bits, and a window is at most 32767 pixels across.
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  std::unique_ptr<SharedPixels> pixels(new SharedPixels(connection));
  if (xcb_connection_has_error(connection) != 0) return nullptr;
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
  if (shm == nullptr || !shm->present) return nullptr;

  const auto bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  int id = -1;
  {
    // A segment outlives the process until it is marked for removal: no end signal may cut
    // these steps off halfway. Marked at once, it goes when the last of us and the server lets
    // go; Linux still lets the server attach it.
    const posix::EndSignalsHeld held;
    id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return nullptr;
    pixels->memory_ = shmat(id, nullptr, 0);
    shmctl(id, IPC_RMID, nullptr);
  }
  if (pixels->memory_ == reinterpret_cast<void*>(-1)) {
    pixels->memory_ = nullptr;
    return nullptr;
  }
  const xcb_shm_seg_t segment = xcb_generate_id(connection);
  // A server elsewhere cannot see our memory.
  if (Owned(xcb_request_check(
          connection,
          xcb_shm_attach_checked(connection, segment, static_cast<std::uint32_t>(id), 1)))) {
    return nullptr;
  }
  pixels->segment_ = segment;
  return pixels;
}

SharedPixels::~SharedPixels() {
  // Closing the connection lets the server go of the segment.
  xcb_disconnect(connection_);
  if (memory_ != nullptr) shmdt(memory_);
}

}  // namespace marulex::x11
