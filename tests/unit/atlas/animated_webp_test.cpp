/*
 * Writes frames through AnimatedWebp into a scratch file and reads them back with libwebp's own
 * decoder through DecodeWebp, so every check is on what a viewer sees: canvas size, animation
 * flag, loop count, frame end times and the picture at each tick. The second test sorts refusals:
 * input that cannot be encoded throws WebpError, while an unwritable path makes Write return
 * false.
 */
#include "tools/animated_webp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "tests/support/decoded_pictures.h"
#include "tests/support/numbered_surface.h"
#include "tests/support/temp_folder.h"

namespace marulex {
namespace {

// A function-local static, so the folder is made on the first call and removed at exit; every test
// writes into it, and files of the same name overwrite each other.
std::filesystem::path TestFile(const std::string& name) {
  static const testing::TempFolder folder("marulex-animated-webp");
  return folder.path() / name;
}

// Numbered pixels with top bytes that are not 0xFF, which the file must ignore.
Surface Frame(std::uint32_t base) {
  Surface frame = Numbered(7, 5, base);
  // Pixel i of the 35 gets i as its top byte, 0x00 up to 0x22, so no pixel starts out with 0xFF
  // there.
  for (std::size_t i = 0; i < frame.pixels.size(); ++i)
    frame.pixels[i] = (frame.pixels[i] & 0x00FFFFFFu) | static_cast<Pixel>(i << 24);
  return frame;
}

TEST(AnimatedWebp, FramesDecodeToTheirOpaquePixelsEachForItsTimeForEver) {
  const Surface a = Frame(0x102030), b = Frame(0xA0B0C0), c = Frame(0x405060);
  const struct {
    const char* name;
    std::vector<Surface> frames;
    std::vector<int> ends;  // none: a still picture
  } cases[] = {
      {"a repeated frame shows twice as long", {a, b, b, c}, {24, 72, 96}},
      {"one frame is a still picture", {a}, {}},
      {"frames that are all the same are a still picture", {c, c, c}, {}},
  };
  for (const auto& test : cases) {
    const std::filesystem::path file = TestFile("frames.webp");
    AnimatedWebp animation(7, 5, 24);
    for (const Surface& frame : test.frames)
      animation.Add(frame);
    ASSERT_TRUE(animation.Write(file)) << test.name;

    const auto decoded = testing::DecodeWebp(file);
    ASSERT_TRUE(decoded) << test.name;
    EXPECT_EQ(decoded->width, 7) << test.name;
    EXPECT_EQ(decoded->height, 5) << test.name;
    EXPECT_EQ(decoded->animated, !test.ends.empty()) << test.name;
    if (decoded->animated) {
      EXPECT_EQ(decoded->loop_count, 0u) << test.name;
      std::vector<int> ends;
      for (const auto& frame : decoded->frames)
        ends.push_back(frame.end_ms);
      EXPECT_EQ(ends, test.ends) << test.name;
    }
    // Each tick is sampled at its start, tick * 24 ms: with ends {24, 72, 96}, ticks 1 and 2 at 24
    // and 48 ms both fall before 72 and show b. A still picture shows its one frame at any time.
    for (std::size_t tick = 0; tick < test.frames.size(); ++tick) {
      const Surface* shown = decoded->At(static_cast<int>(tick) * 24);
      ASSERT_NE(shown, nullptr) << test.name << ", tick " << tick;
      EXPECT_EQ(*shown, testing::Opaque(test.frames[tick])) << test.name << ", tick " << tick;
    }
    std::filesystem::remove(file);
  }
}

TEST(AnimatedWebp, RefusesWhatItCannotEncode) {
  {
    AnimatedWebp nothing(7, 5, 24);
    EXPECT_THROW(nothing.Write(TestFile("nothing.webp")), WebpError);
  }
  {
    AnimatedWebp other_size(8, 5, 24);
    EXPECT_THROW(other_size.Add(Frame(0)), WebpError);
  }
  {
    // The encoder counts the milliseconds in an int: the second frame would start past its end.
    AnimatedWebp too_long(7, 5, std::numeric_limits<int>::max() / 2 + 1);
    too_long.Add(Frame(0));
    EXPECT_THROW(too_long.Add(Frame(1)), WebpError);
  }
  {
    AnimatedWebp nowhere(7, 5, 24);
    nowhere.Add(Frame(0));
    // A missing folder is a failed write, reported by the return value rather than by an
    // exception.
    EXPECT_FALSE(nowhere.Write(TestFile("missing_folder") / "a.webp"));
  }
}

}  // namespace
}  // namespace marulex
