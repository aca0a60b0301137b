// What every decoded image must be, whatever bytes it came from: a positive size within the
// decoders' pixel limit, exactly that many pixels, and each of them of the kind the decoder makes.
#pragma once

#include <algorithm>
#include <cstdint>

#include "scene/bmp.h"
#include "scene/surface.h"

inline bool FillsItsSize(const marulex::Surface& surface) {
  return surface.width > 0 && surface.height > 0 &&
         static_cast<std::int64_t>(surface.width) * surface.height <= marulex::kMaxDecodedPixels &&
         surface.pixels.size() ==
             static_cast<std::size_t>(surface.width) * static_cast<std::size_t>(surface.height);
}

template <typename PixelCheck>
bool IsWellFormed(const marulex::Surface& surface, PixelCheck pixel_check) {
  return FillsItsSize(surface) &&
         std::all_of(surface.pixels.begin(), surface.pixels.end(), pixel_check);
}
