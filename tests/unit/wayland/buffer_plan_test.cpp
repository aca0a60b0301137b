#include "wayland/buffer_plan.h"

#include <gtest/gtest.h>

namespace marulex::wayland {
namespace {

OutputFacts Output(std::int32_t width, std::int32_t height, std::int32_t scale,
                   std::int32_t transform = 0) {
  return {width, height, transform, scale};
}

BufferPlan Integer(std::int32_t width, std::int32_t height, std::int32_t scale) {
  return {width, height, scale, false, width / scale, height / scale};
}

BufferPlan Fractional(std::int32_t width, std::int32_t height, std::int32_t logical_width,
                      std::int32_t logical_height) {
  return {width, height, 1, true, logical_width, logical_height};
}

struct Case {
  std::int32_t logical_width, logical_height;
  OutputFacts output;
  std::uint32_t fractional;
  BufferPlan expected;
};

void ExpectPlans(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.logical_width << "x" << c.logical_height << " scale "
                                    << c.output.scale << " fractional " << c.fractional);
    EXPECT_EQ(PlanBuffer(c.logical_width, c.logical_height, c.output, c.fractional), c.expected);
  }
}

TEST(BufferPlanTest, OneBufferPixelIsOneDevicePixel) {
  ExpectPlans({
      // integer scales: the configured size times the output's scale
      {1920, 1080, Output(1920, 1080, 1), 0, Integer(1920, 1080, 1)},
      {640, 360, Output(1280, 720, 2), 0, Integer(1280, 720, 2)},
      {1280, 720, Output(3840, 2160, 3), 0, Integer(3840, 2160, 3)},
      // a scale below 1 is taken as 1
      {800, 600, Output(800, 600, 0), 0, Integer(800, 600, 1)},
      {800, 600, Output(800, 600, -2), 0, Integer(800, 600, 1)},
      // fractional scales (in 120ths), shown through a viewport at the logical size; the
      // buffer rounds half away from zero
      {1280, 720, Output(1920, 1080, 2), 180, Fractional(1920, 1080, 1280, 720)},
      {1536, 864, Output(1920, 1080, 2), 150, Fractional(1920, 1080, 1536, 864)},
      {1097, 617, Output(1920, 1080, 2), 210, Fractional(1920, 1080, 1097, 617)},
      {1, 1, Output(1920, 1080, 1), 60, Fractional(1, 1, 1, 1)},
      {3, 5, Output(1920, 1080, 1), 140, Fractional(4, 6, 3, 5)},
      {1920, 1080, Output(1920, 1080, 1), 120, Fractional(1920, 1080, 1920, 1080)},
      // no size from the compositor: the output's mode, turned a quarter for odd transforms
      {0, 0, Output(1920, 1080, 1), 0, Integer(1920, 1080, 1)},
      {0, 1080, Output(1280, 720, 2), 0, Integer(1280, 720, 2)},
      {0, 0, Output(1920, 1080, 1, 1), 0, Integer(1080, 1920, 1)},
      {0, 0, Output(1920, 1080, 2, 3), 0, Integer(1080, 1920, 2)},
      {0, 0, Output(1920, 1080, 1, 2), 0, Integer(1920, 1080, 1)},
      // a mode that does not divide by the scale: the part unit shows too
      {0, 0, Output(1281, 721, 2), 0, Integer(1282, 722, 2)},
      {0, 0, Output(0, 0, 1), 0, Integer(1, 1, 1)},
  });
}

TEST(BufferPlanTest, NoBufferPassesTheLargestSideWhateverTheCompositorAsks) {
  constexpr std::int32_t kMost = kLargestBufferSide;
  ExpectPlans({
      {kMost + 1, 10, Output(1, 1, 1), 0, Integer(kMost, 10, 1)},
      {INT32_MAX, INT32_MAX, Output(1, 1, 3), 0, Integer(kMost / 3 * 3, kMost / 3 * 3, 3)},
      {100, 100, Output(1, 1, INT32_MAX), 0, Integer(kMost, kMost, kMost)},
      {INT32_MAX, 2, Output(1, 1, 1), 240, Fractional(kMost, 4, kMost, 2)},
      {2, 2, Output(1, 1, 1), UINT32_MAX, Fractional(kMost, kMost, 2, 2)},
      {0, 0, Output(INT32_MAX, INT32_MAX, 1), 0, Integer(kMost, kMost, 1)},
      {0, 0, Output(INT32_MAX, INT32_MAX, 2), 0, Integer(kMost, kMost, 2)},
  });
}

}  // namespace
}  // namespace marulex::wayland
