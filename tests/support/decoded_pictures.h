// Picture files as other programs see them: read through libpng's own decoder, not
// through anything of ours. Link the test with marulex_decoded_pictures.
#pragma once

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "scene/surface.h"

namespace marulex::testing {

// 0xAARRGGBB from bytes in R, G, B(, A) order.
inline Pixel FromBytes(const std::uint8_t* rgb, std::uint8_t alpha) {
  return std::uint32_t{alpha} << 24 | std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 |
         rgb[2];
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

}  // namespace marulex::testing
