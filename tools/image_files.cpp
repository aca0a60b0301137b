#include "tools/image_files.h"

#include <png.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "scene/bmp.h"

namespace marulex {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::optional<Bytes> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

void PutRgb(Bytes& out, Pixel pixel) {
  out.push_back(static_cast<std::uint8_t>(pixel >> 16));
  out.push_back(static_cast<std::uint8_t>(pixel >> 8));
  out.push_back(static_cast<std::uint8_t>(pixel));
}

bool IsPpmSpace(std::uint8_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads one decimal header field of a PPM, after whitespace and comments, at `at`.
std::optional<std::int64_t> PpmField(std::span<const std::uint8_t> bytes, std::size_t& at) {
  while (at < bytes.size() && (IsPpmSpace(bytes[at]) || bytes[at] == '#')) {
    if (bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r')
        ++at;
    } else {
      ++at;
    }
  }
  std::int64_t value = 0;
  const std::size_t start = at;
  while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
    value = value * 10 + (bytes[at] - '0');
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    ++at;
  }
  if (at == start) return std::nullopt;
  return value;
}

std::optional<Surface> ParsePpm(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return std::nullopt;
  std::size_t at = 2;
  const auto width = PpmField(bytes, at);
  const auto height = PpmField(bytes, at);
  const auto maxval = PpmField(bytes, at);
  // Exactly one whitespace character separates the header from the samples.
  if (!width || !height || !maxval || *maxval != 255 || at >= bytes.size() ||
      !IsPpmSpace(bytes[at])) {
    return std::nullopt;
  }
  ++at;
  if (*width <= 0 || *height <= 0 || *width * *height > kMaxDecodedPixels ||
      static_cast<std::uint64_t>(*width * *height * 3) > bytes.size() - at) {
    return std::nullopt;
  }
  Surface surface(static_cast<std::int32_t>(*width), static_cast<std::int32_t>(*height));
  for (Pixel& pixel : surface.pixels) {
    pixel = Rgb(std::uint32_t{bytes[at]} << 16 | std::uint32_t{bytes[at + 1]} << 8 | bytes[at + 2]);
    at += 3;
  }
  return surface;
}

// libpng reports an error by calling this, which must not return: it leaves WritePngTo through
// its setjmp. Nothing is printed; the caller says what could not be written.
[[noreturn]] void PngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// An error leaves this function by longjmp, so it holds no object with a destructor.
bool WritePngTo(std::FILE* out, const Surface& surface) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(surface.width),
               static_cast<png_uint_32>(surface.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Unfiltered rows at deflate's strongest level: on the scenes' flat colours libpng's adaptive
  // filters make some pictures smaller and others larger, the README's stills no smaller in all.
  png_set_compression_level(png, 9);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  // The rows go in as the pixels lie in memory: each 0xFFRRGGBB word is R, G and B with an unused
  // byte, in the machine's byte order.
  if constexpr (std::endian::native == std::endian::little) {
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
  } else {
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
  }
  const auto* row = reinterpret_cast<png_const_bytep>(surface.pixels.data());
  for (std::int32_t y = 0; y < surface.height; ++y, row += surface.width * sizeof(Pixel))
    png_write_row(png, row);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteFileBytes(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

bool WritePpm(const Surface& surface, const std::filesystem::path& file) {
  if (surface.width <= 0 || surface.height <= 0) return false;
  const std::string header =
      "P6\n" + std::to_string(surface.width) + " " + std::to_string(surface.height) + "\n255\n";
  Bytes bytes(header.begin(), header.end());
  bytes.reserve(bytes.size() + surface.pixels.size() * 3);
  for (const Pixel pixel : surface.pixels)
    PutRgb(bytes, pixel);
  return WriteFileBytes(file, bytes);
}

bool WritePng(const Surface& surface, const std::filesystem::path& file) {
  if (surface.width <= 0 || surface.height <= 0) return false;
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = WritePngTo(out, surface);
  return std::fclose(out) == 0 && written;
}

std::optional<Surface> ReadPpm(const std::filesystem::path& file) {
  const std::optional<Bytes> bytes = ReadBytes(file);
  if (!bytes) return std::nullopt;
  return ParsePpm(*bytes);
}

}  // namespace marulex
