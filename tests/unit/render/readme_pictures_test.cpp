// The README's pictures are what scripts/stills makes from marulex-render today, pixel for pixel
// and frame for frame, and small enough to show.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/decoded_pictures.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/render/run_render.h"

namespace marulex {
namespace {

// Only .png and .webp files directly in folder are collected. A set makes the comparison of the
// two folders independent of order.
std::set<std::string> PicturesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const auto extension = entry.path().extension();
    if (extension == ".png" || extension == ".webp") names.insert(entry.path().filename());
  }
  return names;
}

TEST(ReadmePictures, RegenerateFromMarulexRender) {
  const std::filesystem::path committed = std::filesystem::path(MARULEX_SOURCE_DIR) / "docs";
  const testing::TempFolder made("marulex-readme-pictures");
  // RunProgram passes environ on to the child, so scripts/stills inherits this variable and finds
  // the renderer this build made.
  ASSERT_EQ(::setenv("MARULEX_RENDER", MARULEX_RENDER_PROGRAM, 1), 0);
  ASSERT_EQ(RunProgram(std::string(MARULEX_SOURCE_DIR) + "/scripts/stills", {made.path().string()}),
            0);
  // The regenerated folder must hold exactly the committed names, with none missing and none
  // extra.
  ASSERT_EQ(PicturesIn(made.path()), PicturesIn(committed));

  for (const std::string& name : PicturesIn(committed)) {
    const std::filesystem::path file = committed / name;
    // PNGs are compared by decoded pixels, so differences in encoding alone don't fail the test.
    if (file.extension() == ".png") {
      const auto now = testing::DecodePng(made.path() / name);
      const auto then = testing::DecodePng(file);
      ASSERT_TRUE(now && then) << name;
      EXPECT_EQ(*now, *then) << name;
      continue;
    }
    // 1 << 20 is 1 MiB, the size limit for each committed animation.
    EXPECT_LT(std::filesystem::file_size(file), std::uintmax_t{1} << 20) << name;
    const auto now = testing::DecodeWebp(made.path() / name);
    const auto then = testing::DecodeWebp(file);
    ASSERT_TRUE(now && then) << name;
    ASSERT_TRUE(then->animated) << name;
    // The last frame's end_ms is the length of the whole animation.
    EXPECT_GE(then->frames.back().end_ms, 2000) << name << " lasts less than 2 s";
    EXPECT_EQ(now->loop_count, then->loop_count) << name;
    EXPECT_EQ(now->width, then->width) << name;
    EXPECT_EQ(now->height, then->height) << name;
    ASSERT_EQ(now->frames.size(), then->frames.size()) << name;
    for (std::size_t i = 0; i < now->frames.size(); ++i) {
      EXPECT_EQ(now->frames[i].end_ms, then->frames[i].end_ms) << name << ", frame " << i;
      EXPECT_EQ(now->frames[i].picture, then->frames[i].picture) << name << ", frame " << i;
    }
    // The still of the scene's first colour set is where the animation starts.
    const auto still = testing::DecodePng(committed / (file.stem().string() + "-0.png"));
    ASSERT_TRUE(still) << name;
    EXPECT_EQ(then->frames.front().picture, *still) << name;
  }
}

}  // namespace
}  // namespace marulex
