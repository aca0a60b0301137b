// Any bytes as an .ico file: a surface whose pixels fill its size, or nothing.
#include <cstdlib>
#include <span>

#include "platform/icon.h"
#include "tests/fuzz/decoded_size.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto surface = marulex::DecodeIcon(std::span<const std::uint8_t>(data, size));
  // A pixel is either fully transparent black or carries some alpha.
  const auto clear = [](marulex::Pixel pixel) { return pixel >> 24 != 0 || pixel == 0; };
  if (surface && !IsWellFormed(*surface, clear)) std::abort();
  return 0;
}
