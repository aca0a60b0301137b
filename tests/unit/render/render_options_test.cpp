/*
 * Checks ParseRenderOptions, which takes the words of a command line and returns a variant holding
 * either RenderOptions or a one-line error message. Split breaks a test line on whitespace, so
 * cases read as a user types them. One test walks accepted forms at the edges of their ranges, and
 * the other lists refused lines, each of which must give a nonempty message with no newline.
 */
#include "tools/render/render_options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace marulex {
namespace {

// Splits on any run of whitespace with no quoting, so an empty line gives no words at all.
std::vector<std::string> Split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;)
    words.push_back(word);
  return words;
}

TEST(RenderOptionsTest, ReadsFramesSettingsAndTheAtlas) {
  const auto frame = ParseRenderOptions(
      Split("--size 152x112 --mode -49 --balls 65535 --seed 4294967295 --ticks 0 -o a.ppm"));
  ASSERT_TRUE(std::holds_alternative<RenderOptions>(frame));
  const auto& f = std::get<RenderOptions>(frame);
  EXPECT_EQ(f.width, 152);
  EXPECT_EQ(f.height, 112);
  EXPECT_EQ(f.mode, SceneSetting{-49});
  EXPECT_EQ(f.balls, 65535);
  EXPECT_EQ(f.seed, 4294967295u);
  EXPECT_FALSE(f.full);

  const auto settings =
      ParseRenderOptions(Split("-o b.png --full --settings M.ini --ticks 9 --seed 1 --size 0x0"));
  ASSERT_TRUE(std::holds_alternative<RenderOptions>(settings));
  EXPECT_EQ(std::get<RenderOptions>(settings).settings, std::filesystem::path("M.ini"));
  EXPECT_TRUE(std::get<RenderOptions>(settings).full);

  const auto described =
      ParseRenderOptions(Split("--size 9x9 --mode 2 --balls 1 --seed 3 --ticks 0 --describe"));
  ASSERT_TRUE(std::holds_alternative<RenderOptions>(described));
  EXPECT_TRUE(std::get<RenderOptions>(described).describe);

  const auto animation = ParseRenderOptions(
      Split("--size 16383x9 --mode 2 --balls 1 --seed 3 --ticks 5 --frames 89478485 -o a.webp"));
  ASSERT_TRUE(std::holds_alternative<RenderOptions>(animation));
  EXPECT_EQ(std::get<RenderOptions>(animation).frames, 89478485);
  // Without --frames the count stays 0, which marks a single picture.
  EXPECT_EQ(std::get<RenderOptions>(frame).frames, 0);

  // --atlas needs nothing but an output.
  const auto atlas = ParseRenderOptions(Split("--atlas -o atlas.png"));
  ASSERT_TRUE(std::holds_alternative<RenderOptions>(atlas));
  EXPECT_TRUE(std::get<RenderOptions>(atlas).atlas_only);
}

TEST(RenderOptionsTest, RefusesBadArgumentsWithOneLine) {
  // Refused are a missing output or value, an unknown extension, a malformed size, a 65536 side,
  // 10000x10000 (100,000,000 pixels), a mode beyond int32, a negative or too large seed, negative
  // ticks, a repeated option, --settings together with --balls, --describe together with -o, and
  // --atlas with anything besides a PNG output.
  const char* bad[] = {
      "",
      "--size 10x10 --mode 1 --balls 1 --seed 1 --ticks 1",           // no output
      "--size 10x10 --mode 1 --balls 1 --seed 1 --ticks 1 -o a.bmp",  // unknown format
      "--size 10 --mode 1 --balls 1 --seed 1 --ticks 1 -o a.ppm",     // no height
      "--size 10x-1 --mode 1 --balls 1 --seed 1 --ticks 1 -o a.ppm",
      "--size 65536x1 --mode 1 --balls 1 --seed 1 --ticks 1 -o a.ppm",
      "--size 10000x10000 --mode 1 --balls 1 --seed 1 --ticks 1 -o a.ppm",  // too many pixels
      "--size 10x10 --mode 2147483648 --balls 1 --seed 1 --ticks 1 -o a.ppm",
      "--size 10x10 --mode 1 --balls 1x --seed 1 --ticks 1 -o a.ppm",
      "--size 10x10 --mode 1 --balls 1 --seed -1 --ticks 1 -o a.ppm",
      "--size 10x10 --mode 1 --balls 1 --seed 4294967296 --ticks 1 -o a.ppm",
      "--size 10x10 --mode 1 --balls 1 --seed 1 --ticks -5 -o a.ppm",
      "--size 10x10 --mode 1 --seed 1 --ticks 1 -o a.ppm",  // no balls
      "--size 10x10 --mode 1 --balls 1 --settings s --seed 1 --ticks 1 -o a.ppm",
      "--size 10x10 --size 10x10 --mode 1 --balls 1 --seed 1 --ticks 1 -o a.ppm",
      "--atlas --size 10x10 -o a.ppm",
      "--size 10x10 --mode 1 --balls 1 --seed 1 --ticks 1 -o",  // no value
      "--size 10x10 --mode 1 --balls 1 --seed 1 --ticks 1 --describe -o a.ppm",
      "--atlas --describe",
      "--bogus",
      // Animations: a frame count from 1 to what 32-bit milliseconds of 24 ms ticks can hold, a
      // .webp output with it and only with it, and no side longer than a WebP's 16383 pixels.
      "--size 10x10 --mode 1 --balls 1 --seed 1 --ticks 1 --frames 0 -o a.webp",
      "--size 10x10 --mode 1 --balls 1 --seed 1 --ticks 1 --frames -3 -o a.webp",
      "--size 10x10 --mode 1 --balls 1 --seed 1 --ticks 1 --frames 89478486 -o a.webp",
      "--size 10x10 --mode 1 --balls 1 --seed 1 --ticks 1 --frames 99999999999999999999 -o a.webp",
      "--size 10x10 --mode 1 --balls 1 --seed 1 --ticks 1 --frames 2x -o a.webp",
      "--size 10x10 --mode 1 --balls 1 --seed 1 --ticks 1 --frames -o a.webp",
      "--size 10x10 --mode 1 --balls 1 --seed 1 --ticks 1 --frames 2 --frames 2 -o a.webp",
      "--size 10x10 --mode 1 --balls 1 --seed 1 --ticks 1 -o a.webp",
      "--size 10x10 --mode 1 --balls 1 --seed 1 --ticks 1 --frames 2 -o a.png",
      "--size 10x10 --mode 1 --balls 1 --seed 1 --ticks 1 --frames 2 -o a.webp.ppm",
      "--size 16384x10 --mode 1 --balls 1 --seed 1 --ticks 1 --frames 2 -o a.webp",
      "--size 10x16384 --mode 1 --balls 1 --seed 1 --ticks 1 --frames 2 -o a.webp",
      "--size 10x10 --mode 1 --balls 1 --seed 1 --ticks 1 --frames 2 --describe",
      "--size 10x10 --mode 1 --balls 1 --seed 1 --frames 2 -o a.webp",  // no ticks
      "--atlas -o atlas.webp",
      "--atlas --frames 2 -o atlas.webp",
  };
  for (const char* line : bad) {
    const auto parsed = ParseRenderOptions(Split(line));
    // ASSERT stops at the first line that is accepted, and the streamed line names it.
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << line;
    const std::string& message = std::get<std::string>(parsed);
    EXPECT_FALSE(message.empty()) << line;
    // The message must fit on one line.
    EXPECT_EQ(message.find('\n'), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace marulex
