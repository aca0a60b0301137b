// Animations as lossless animated WebP files, frame by frame: the encoder keeps only the last
// frames it compares against and what it has encoded, never all the frames at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "scene/surface.h"

namespace marulex {

// The largest width and height a WebP picture can have.
inline constexpr std::int32_t kMaxWebpSide = 16383;

// The encoder's own refusal of a frame or of the whole animation (other than running out of
// memory, which is std::bad_alloc), in its words.
class WebpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AnimatedWebp {
 public:
  // An animation of width x height frames (each side 1 to kMaxWebpSide), each shown for
  // `frame_milliseconds`, that loops forever. Throws std::bad_alloc when the encoder cannot be had.
  AnimatedWebp(std::int32_t width, std::int32_t height, std::int32_t frame_milliseconds);
  AnimatedWebp(const AnimatedWebp&) = delete;
  AnimatedWebp& operator=(const AnimatedWebp&) = delete;
  ~AnimatedWebp();

  // Encodes the next frame, of the animation's size, from the low 24 bits of its pixels; a frame
  // equal to the one before lengthens that one instead. Throws std::bad_alloc when memory runs
  // out and WebpError when the encoder refuses it for another reason.
  void Add(const Surface& frame);

  // Finishes the animation after the frames added and writes it as the whole file. False on an
  // I/O error; throws as Add does, and WebpError when it has no frame or is too large for a WebP
  // file.
  bool Write(const std::filesystem::path& file);

 private:
  struct Encoder;
  std::unique_ptr<Encoder> encoder_;
  std::int32_t width_;
  std::int32_t height_;
  std::int32_t frame_milliseconds_;
  std::int64_t frames_ = 0;
};

}  // namespace marulex
