/*
 * Makes and fills one wl_shm buffer held in an anonymous memory file mapped into this process.
 * Create sizes the file, maps it and wraps it as an XRGB8888 wl_buffer whose release event clears
 * held_. Missed gathers the rectangles in which the picture changed since this buffer last took
 * it, and switches to a whole-buffer copy once their cost passes the buffer's area. CatchUp copies
 * those rectangles from the picture and starts the record over. Every change has to reach Missed,
 * and CatchUp belongs only on a buffer that is not held.
 */
#include "wayland/shm_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace marulex::wayland {

namespace {

// What copying a rectangle costs beside its pixels, in pixels: its rows lie apart in memory.
constexpr std::int64_t kRectCost = 64;

}  // namespace

std::unique_ptr<ShmBuffer> ShmBuffer::Create(wl_shm* shm, std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  const std::size_t stride = static_cast<std::size_t>(width) * sizeof(Pixel);
  const std::size_t bytes = stride * static_cast<std::size_t>(height);
  // wl_shm_create_pool takes an int32 size. For example, 8192 x 8192 x 4 = 268435456 bytes fits,
  // but more than 536870911 pixels does not.
  if (bytes > static_cast<std::size_t>(INT32_MAX)) return nullptr;  // what a pool can hold
  // MFD_CLOEXEC keeps the descriptor out of any program this process executes.
  const int fd = ::memfd_create("marulex-wayland", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  // Memory of a file of that size is zeros: black in XRGB8888.
  if (::ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    ::close(fd);
    return nullptr;
  }
  // MAP_SHARED makes what is written here visible to the compositor, which maps the same file.
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    ::close(fd);
    return nullptr;
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
  wl_buffer* buffer = wl_shm_pool_create_buffer(
      pool, 0, width, height, static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory; the pool and the file are not needed any more.
  wl_shm_pool_destroy(pool);
  ::close(fd);
  std::unique_ptr<ShmBuffer> made(
      new ShmBuffer(buffer, static_cast<Pixel*>(memory), bytes, width, height));
  // The listener's data is the heap object, whose address stays fixed for as long as the
  // unique_ptr owns it.
  static constexpr wl_buffer_listener kListener = {.release = &ShmBuffer::Released};
  wl_buffer_add_listener(buffer, &kListener, made.get());
  return made;
}

ShmBuffer::ShmBuffer(wl_buffer* buffer, Pixel* pixels, std::size_t bytes, std::int32_t width,
                     std::int32_t height)
    : buffer_(buffer), pixels_(pixels), bytes_(bytes), width_(width), height_(height) {}

ShmBuffer::~ShmBuffer() {
  // The wl_buffer is destroyed before the memory it refers to is unmapped.
  wl_buffer_destroy(buffer_);
  ::munmap(pixels_, bytes_);
}

void ShmBuffer::Released(void* data, wl_buffer*) {
  static_cast<ShmBuffer*>(data)->held_ = false;
}

void ShmBuffer::Missed(std::span<const Rect> rectangles) {
  // When the whole buffer is already missed, more rectangles add nothing.
  if (missed_all_) return;
  // Each rectangle costs its area plus kRectCost. On a 100 x 100 buffer a 10 x 10 rectangle counts
  // 164, so 61 of them make 10004, which is past 10000 and triggers a whole copy.
  for (const Rect& rectangle : rectangles)
    missed_cost_ += std::int64_t{rectangle.width} * rectangle.height + kRectCost;
  // Past the cost of the whole buffer, the whole is copied.
  if (missed_cost_ > std::int64_t{width_} * height_) {
    missed_all_ = true;
    missed_.clear();
    return;
  }
  missed_.insert(missed_.end(), rectangles.begin(), rectangles.end());
}

void ShmBuffer::CatchUp(const Surface& picture) {
  // Copies are clipped to both sizes, so a picture larger or smaller than the buffer is read only
  // where the two overlap.
  const Rect area = Intersect(picture.Bounds(), {0, 0, width_, height_});
  const auto copy = [&](const Rect& rectangle) {
    const Rect part = Intersect(rectangle, area);
    if (part.Empty()) return;
    const auto length = static_cast<std::size_t>(part.width) * sizeof(Pixel);
    for (std::int32_t y = part.y; y < part.y + part.height; ++y) {
      // Rows are copied one at a time because rows are width_ pixels apart in the buffer and
      // picture.width pixels apart in the picture.
      std::memcpy(pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                      static_cast<std::size_t>(part.x),
                  picture.pixels.data() +
                      static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                      static_cast<std::size_t>(part.x),
                  length);
    }
  };
  if (missed_all_) {
    copy(area);
  } else {
    for (const Rect& rectangle : missed_)
      copy(rectangle);
  }
  // The buffer now matches the picture, and the next Missed starts counting from zero.
  missed_.clear();
  missed_all_ = false;
  missed_cost_ = 0;
}

}  // namespace marulex::wayland
