// The presentation to an X window against a real X server, from shared memory and by image
// requests: what it puts is what the window shows, and after any number of frames the window
// shows the frame as composed whole.
#include "platform/x11/presenter.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/x11/image_present.h"
#include "platform/x11/shared_pixels.h"
#include "platform/x11/shm_present.h"
#include "scene/animation.h"
#include "scene/atlas.h"

namespace marulex::x11 {
namespace {

// Watches `connection` until `done`, as an event loop does; false if that takes more than a
// minute.
template <typename Done>
bool WaitFor(xcb_connection_t* connection, Done done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    pollfd readable = {xcb_get_file_descriptor(connection), POLLIN, 0};
    ::poll(&readable, 1, 100);
  }
  return true;
}

class PresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) GTEST_SKIP() << "no X server";
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    // Override-redirect: mapped at once, with no window manager in the way.
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, kWidth,
                      kHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection_, window_);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }
  void TearDown() override { xcb_disconnect(connection_); }

  // What the window shows, as a surface of 0xFFRRGGBB pixels.
  Surface Shown() {
    Surface shown(kWidth, kHeight);
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, 0, 0, kWidth, kHeight, ~0u),
        nullptr);
    if (image == nullptr) return Surface();
    const std::uint8_t* data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    if (length >= kWidth * kHeight * 4) {
      for (std::int32_t y = 0; y < kHeight; ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
          const std::uint8_t* p = data + (y * kWidth + x) * 4;
          shown.At(x, y) = Rgb(std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0]);
        }
      }
    }
    std::free(image);
    return shown;
  }

  // A picture in memory shared with the server.
  Surface SharedPicture() {
    return Surface(kWidth, kHeight, SharedPixels::Create(kWidth, kHeight));
  }
  // Memory for the picture in each way of presenting it: shared with the server, and plain.
  static std::unique_ptr<PixelMemory> MemoryFor(bool shared) {
    return shared ? SharedPixels::Create(kWidth, kHeight) : nullptr;
  }

  void PutsExactlyTheGivenRectangles(Surface& picture, Presenter& presenter);
  // Watches the connection the answer comes on, as a program's event loop does; false if the
  // answer does not come.
  static bool WaitUntilTaken(Presenter& presenter) {
    return WaitFor(presenter.AnswerConnection(), [&] { return presenter.Taken(); });
  }

  static constexpr std::int32_t kWidth = 203;
  static constexpr std::int32_t kHeight = 157;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = 0;
};

TEST_F(PresentTest, PutsExactlyTheGivenRectanglesOfThePicture) {
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared memory" : "image requests");
    Surface picture(kWidth, kHeight, MemoryFor(shared));
    ASSERT_EQ(picture.pixels.Memory() != nullptr, shared);
    const auto presenter = Presenter::Create(connection_, window_, picture);
    ASSERT_NE(presenter, nullptr);
    PutsExactlyTheGivenRectangles(picture, *presenter);
  }
}

void PresentTest::PutsExactlyTheGivenRectangles(Surface& picture, Presenter& presenter) {
  Surface first(kWidth, kHeight);
  Surface second(kWidth, kHeight);
  for (std::int32_t y = 0; y < kHeight; ++y) {
    for (std::int32_t x = 0; x < kWidth; ++x) {
      first.At(x, y) = Rgb(static_cast<std::uint32_t>(0x010203 * (x + 7 * y)));
      second.At(x, y) = Rgb(static_cast<std::uint32_t>(0x302010 + x * 0x100 + y));
    }
  }
  const Rect whole{0, 0, kWidth, kHeight};
  Copy(first, 0, 0, kWidth, kHeight, picture, 0, 0);
  presenter.Put(std::span(&whole, 1));
  presenter.WaitUntilTaken();
  EXPECT_TRUE(presenter.Taken());
  ASSERT_EQ(Shown(), first);
  // The whole picture changes, but only the pieces are put: banded ones, then overlapping and
  // unsorted ones, some reaching past the window.
  Copy(second, 0, 0, kWidth, kHeight, picture, 0, 0);
  const std::vector<Rect> banded = {{3, 4, 5, 6}, {20, 4, 8, 6}, {0, 12, 40, 2}};
  const std::vector<Rect> loose = {{190, 140, 20, 20}, {3, 4, 5, 6}, {-5, 0, 7, 1}, {4, 5, 9, 9}};
  Surface expected = first;
  for (const std::vector<Rect>* pieces : {&banded, &loose}) {
    presenter.Put(*pieces);
    // Taken without waiting, once the server has answered.
    ASSERT_TRUE(WaitUntilTaken(presenter));
    for (const Rect& piece : *pieces)
      Copy(second, piece.x, piece.y, piece.width, piece.height, expected, piece.x, piece.y);
    ASSERT_EQ(Shown(), expected);
  }
  presenter.Put({});
  EXPECT_TRUE(presenter.Taken());
  ASSERT_EQ(Shown(), expected);
}

TEST_F(PresentTest, OnlyAPictureInSharedMemoryIsPresentedFromIt) {
  const Surface on_the_heap(kWidth, kHeight);
  const auto by_requests = Presenter::Create(connection_, window_, on_the_heap);
  EXPECT_NE(dynamic_cast<ImagePresenter*>(by_requests.get()), nullptr);
  EXPECT_EQ(SharedPixels::Create(0, kHeight), nullptr);
  EXPECT_EQ(SharedPixels::Create(40000, 1), nullptr);
  const Surface picture = SharedPicture();
  const auto presenter = Presenter::Create(connection_, window_, picture);
  EXPECT_NE(dynamic_cast<ShmPresenter*>(presenter.get()), nullptr);
  EXPECT_TRUE(presenter->Shows(picture));
  EXPECT_FALSE(presenter->Shows(on_the_heap));
  EXPECT_TRUE(by_requests->Shows(on_the_heap));
}

// The running program's way: each tick composes in the shared picture and puts what changed.
// After every tick the window shows the frame composed whole.
TEST_F(PresentTest, TheWindowShowsEveryFrameOfTheAnimation) {
  const Surface atlas = LoadAtlas();
  for (const bool shared : {true, false}) {
    for (const std::int32_t mode : {2, 3, 4}) {
      SCOPED_TRACE(::testing::Message()
                   << (shared ? "shared memory" : "image requests") << ", mode " << mode);
      Animation animation(kWidth, kHeight, SceneSetting{mode}, 300, 11, atlas, Composition::kDirty,
                          MemoryFor(shared));
      Animation reference(kWidth, kHeight, SceneSetting{mode}, 300, 11, atlas, Composition::kFull);
      const auto presenter = Presenter::Create(connection_, window_, animation.Image1());
      ASSERT_NE(presenter, nullptr);
      for (int tick = 0; tick < 120; ++tick) {
        presenter->WaitUntilTaken();
        animation.Timer1Timer();
        reference.Timer1Timer();
        presenter->Put(animation.Changed());
        if (tick % 7 == 0 || tick >= 110) {
          presenter->WaitUntilTaken();
          ASSERT_EQ(Shown(), reference.Image1()) << "tick " << tick;
        }
      }
    }
  }
}

}  // namespace
}  // namespace marulex::x11
