// A surface whose every pixel differs from the others: copies that land a pixel off show.
#pragma once

#include <cstdint>

#include "scene/surface.h"

namespace marulex {

// A w x h surface whose pixel (x, y) is base + y * w + x.
inline Surface Numbered(std::int32_t w, std::int32_t h, std::uint32_t base) {
  Surface s(w, h);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x)
      s.At(x, y) = Rgb(base + static_cast<std::uint32_t>(y * w + x));
  }
  return s;
}

}  // namespace marulex
