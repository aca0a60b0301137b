#include "tools/animated_webp.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "tools/image_files.h"

namespace marulex {

namespace {

// Of the encoder's levels 0 to 9: the files of 7 to 9 are barely smaller, and 9 takes a hundred
// times as long.
constexpr int kLosslessLevel = 6;

// The RIFF header counts the bytes after its first 8 in 32 bits.
constexpr std::uint64_t kMaxWebpFileBytes = std::uint64_t{0xFFFFFFFF} + 8;

[[noreturn]] void Refused(WebPAnimEncoder* encoder, WebPEncodingError picture_error) {
  if (picture_error == VP8_ENC_ERROR_OUT_OF_MEMORY ||
      picture_error == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY) {
    throw std::bad_alloc();
  }
  const char* said = WebPAnimEncoderGetError(encoder);
  const std::string text = said != nullptr && *said != '\0' ? said : "the WebP encoder failed";
  // The container's own failures reach us only as text that ends in their code.
  const std::string memory_error = ": " + std::to_string(WEBP_MUX_MEMORY_ERROR) + ".";
  if (text.ends_with(memory_error)) throw std::bad_alloc();
  throw WebpError(text);
}

struct EncoderDeleter {
  void operator()(WebPAnimEncoder* encoder) const { WebPAnimEncoderDelete(encoder); }
};

struct DataDeleter {
  void operator()(WebPData* data) const { WebPDataClear(data); }
};

}  // namespace

struct AnimatedWebp::Encoder {
  std::unique_ptr<WebPAnimEncoder, EncoderDeleter> encoder;
  WebPConfig config{};
  // The frame made opaque, as the encoder reads it.
  std::vector<std::uint32_t> opaque;
};

AnimatedWebp::AnimatedWebp(std::int32_t width, std::int32_t height, std::int32_t frame_milliseconds)
    : encoder_(std::make_unique<Encoder>()),
      width_(width),
      height_(height),
      frame_milliseconds_(frame_milliseconds) {
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&encoder_->config) ||
      !WebPConfigLosslessPreset(&encoder_->config, kLosslessLevel)) {
    throw WebpError("the WebP library does not match its headers");
  }
  options.anim_params.loop_count = 0;        // for ever
  options.anim_params.bgcolor = 0xFF000000;  // the window's black, for viewers that use it
  // Many balls change most of a frame: trying whole frames as well as the changed parts makes
  // bound balls' files an eighth smaller, for about twice the encoding time.
  options.minimize_size = 1;
  encoder_->encoder.reset(WebPAnimEncoderNew(width, height, &options));
  if (!encoder_->encoder) throw std::bad_alloc();
  encoder_->opaque.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

AnimatedWebp::~AnimatedWebp() = default;

void AnimatedWebp::Add(const Surface& frame) {
  if (frame.width != width_ || frame.height != height_)
    throw WebpError("a frame of another size than the animation's");
  // The encoder takes the time each frame starts, in milliseconds as an int.
  if ((frames_ + 1) * frame_milliseconds_ > std::numeric_limits<int>::max())
    throw WebpError("the animation would last longer than a WebP encoder can count");
  std::transform(frame.pixels.begin(), frame.pixels.end(), encoder_->opaque.begin(), Rgb);
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) throw WebpError("the WebP library does not match its headers");
  picture.use_argb = 1;
  picture.width = width_;
  picture.height = height_;
  // Our 0xAARRGGBB words are the encoder's ARGB as they are.
  picture.argb = encoder_->opaque.data();
  picture.argb_stride = width_;
  const int start = static_cast<int>(frames_ * frame_milliseconds_);
  if (!WebPAnimEncoderAdd(encoder_->encoder.get(), &picture, start, &encoder_->config))
    Refused(encoder_->encoder.get(), picture.error_code);
  ++frames_;
}

bool AnimatedWebp::Write(const std::filesystem::path& file) {
  WebPAnimEncoder* encoder = encoder_->encoder.get();
  // The end of the last frame.
  if (!WebPAnimEncoderAdd(encoder, nullptr, static_cast<int>(frames_ * frame_milliseconds_),
                          nullptr)) {
    Refused(encoder, VP8_ENC_OK);
  }
  WebPData data;
  WebPDataInit(&data);
  const std::unique_ptr<WebPData, DataDeleter> owner(&data);
  if (!WebPAnimEncoderAssemble(encoder, &data)) Refused(encoder, VP8_ENC_OK);
  if (data.size > kMaxWebpFileBytes)
    throw WebpError("the animation is larger than a WebP file can hold");
  return WriteFileBytes(file, std::span<const std::uint8_t>(data.bytes, data.size));
}

}  // namespace marulex
