// Picture files as other programs see them: read through libpng's and libwebp's own decoders, not
// through anything of ours. Link the test with marulex_decoded_pictures.
#pragma once

#include <png.h>
#include <webp/demux.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "scene/surface.h"

namespace marulex::testing {

// 0xAARRGGBB from bytes in R, G, B(, A) order.
inline Pixel FromBytes(const std::uint8_t* rgb, std::uint8_t alpha) {
  return std::uint32_t{alpha} << 24 | std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 |
         rgb[2];
}

// What a file of 8-bit RGB gives back for `surface`: its pixels with the top byte 0xFF.
inline Surface Opaque(Surface surface) {
  for (Pixel& pixel : surface.pixels)
    pixel = Rgb(pixel);
  return surface;
}

// The PNG's pixels as 8-bit RGB, or nullopt if libpng cannot read it.
inline std::optional<Surface> DecodePng(const std::filesystem::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(std::size_t{image.width} * image.height * 3);
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  Surface surface(static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height));
  for (std::size_t i = 0; i < surface.pixels.size(); ++i)
    surface.pixels[i] = FromBytes(&rgb[3 * i], 0xFF);
  return surface;
}

struct DecodedAnimation {
  struct Frame {
    Surface picture;  // the whole canvas, with the alpha the decoder gives
    int end_ms = 0;   // when the next frame replaces it, from the start of the animation
  };
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool animated = false;         // false: a still picture, one frame without an end
  std::uint32_t loop_count = 0;  // 0: for ever
  std::vector<Frame> frames;

  // The frame on show `ms` after the start, or nullptr past the end.
  const Surface* At(int ms) const {
    if (!animated) return frames.empty() ? nullptr : &frames.front().picture;
    for (const Frame& frame : frames) {
      if (ms < frame.end_ms) return &frame.picture;
    }
    return nullptr;
  }
};

// A WebP, animated or still, frame by frame as a viewer composes it; nullopt if libwebp cannot
// read it.
inline std::optional<DecodedAnimation> DecodeWebp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return std::nullopt;
  const WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return std::nullopt;
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (decoder == nullptr) return std::nullopt;
  WebPAnimInfo info;
  DecodedAnimation animation;
  bool read = WebPAnimDecoderGetInfo(decoder, &info) != 0;
  if (read) {
    animation.width = static_cast<std::int32_t>(info.canvas_width);
    animation.height = static_cast<std::int32_t>(info.canvas_height);
    animation.loop_count = info.loop_count;
    animation.animated = (WebPDemuxGetI(WebPAnimDecoderGetDemuxer(decoder), WEBP_FF_FORMAT_FLAGS) &
                          ANIMATION_FLAG) != 0;
  }
  while (read && WebPAnimDecoderHasMoreFrames(decoder)) {
    std::uint8_t* rgba = nullptr;
    int end_ms = 0;
    read = WebPAnimDecoderGetNext(decoder, &rgba, &end_ms) != 0;
    if (!read) break;
    Surface picture(animation.width, animation.height);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
      picture.pixels[i] = FromBytes(&rgba[4 * i], rgba[4 * i + 3]);
    animation.frames.push_back({std::move(picture), end_ms});
  }
  WebPAnimDecoderDelete(decoder);
  if (!read) return std::nullopt;
  return animation;
}

}  // namespace marulex::testing
