// What presenting from shared memory costs the X server: one put (a clip list and an MIT-SHM image
// request, as x11::ShmPresenter sends them) for each case of a table of box counts, widths and
// heights, on the server's own CPU time. A least-squares fit then splits a put's cost into a part
// for the request, one for each box, one for each row of a box and one for each pixel: the last
// three say when presenting two changed rectangles as one box costs the server less.
//
// Then the scenes themselves: each at 1920 x 1080 with 180 balls, composed into the shared picture
// and put as the programs do, tick after tick: what their changes cost the server.
//
//   shm_put_cost SERVER_PID [--boxes | --scenes] [--warm] [--puts N] [--rounds N]
//
// SERVER_PID is the X server's process, as $DISPLAY names it (bench/shm_put_cost.sh starts one).
// Before each put the caches are swept and the boxes drawn again, as a frame meets them after the
// 24 ms between two ticks; --warm leaves the caches as they are. Each case runs N puts (200) in
// each of N rounds (3), the cases of a round one after the other; a case's figure is its median.
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/x11/presenter.h"
#include "platform/x11/shared_pixels.h"
#include "scene/animation.h"
#include "scene/atlas.h"

namespace {

using marulex::Rect;

constexpr std::int32_t kWidth = 1920;
constexpr std::int32_t kHeight = 1080;

// CPU time of all the process's threads so far, in nanoseconds, from the scheduler's own count.
double CpuNanoseconds(const std::string& pid) {
  double total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task")) {
    std::ifstream stat(task.path() / "schedstat");
    double on_cpu = 0;
    if (stat >> on_cpu) total += on_cpu;
  }
  return total;
}

void SweepCaches() {
  static std::vector<std::uint8_t> sweep(64u << 20, 1);
  for (std::size_t i = 0; i < sweep.size(); i += 64)
    sweep[i] = static_cast<std::uint8_t>(sweep[i] + 1);
  asm volatile("" : : "r"(sweep.data()) : "memory");
}

struct Case {
  std::int32_t boxes, width, height;
};

struct Options {
  std::string server;
  bool warm = false;
  int puts = 200;
  int rounds = 3;
  bool boxes = true;
  bool scenes = true;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Puts until the server has taken the put, watching the connection its word comes on.
void PutAndWait(marulex::x11::Presenter& presenter, std::span<const Rect> boxes) {
  presenter.Put(boxes);
  while (!presenter.Taken()) {
    pollfd readable = {xcb_get_file_descriptor(presenter.AnswerConnection()), POLLIN, 0};
    ::poll(&readable, 1, 1000);
  }
}

// `c.boxes` boxes of width x height, at least 8 pixels apart, in places drawn at random from a
// lattice over the screen: like the changes of a frame, they lie on rows of their own.
std::vector<Rect> Spread(const Case& c) {
  const std::int32_t pitch_x = (c.width + 8 + 7) / 8 * 8;
  const std::int32_t pitch_y = c.height + 8;
  std::vector<Rect> boxes;
  if (c.width > kWidth || c.height > kHeight) return boxes;
  // The last box of a row or column needs no gap after it.
  const std::int32_t across = (kWidth - c.width) / pitch_x + 1;
  const std::int32_t down = (kHeight - c.height) / pitch_y + 1;
  if (std::int64_t{across} * down < c.boxes) return boxes;
  std::vector<std::int32_t> places(static_cast<std::size_t>(across * down));
  std::iota(places.begin(), places.end(), 0);
  std::mt19937 random(static_cast<std::uint32_t>(c.boxes * 7919 + c.width * 31 + c.height));
  std::shuffle(places.begin(), places.end(), random);
  places.resize(static_cast<std::size_t>(c.boxes));
  // Banded, as a frame's changes come: by row, then left to right.
  std::sort(places.begin(), places.end(), [&](std::int32_t a, std::int32_t b) {
    return std::pair(a / across, a % across) < std::pair(b / across, b % across);
  });
  for (const std::int32_t place : places)
    boxes.push_back({place % across * pitch_x, place / across * pitch_y, c.width, c.height});
  return boxes;
}

// Solves the n x n system a x = b in place (Gaussian elimination with partial pivoting).
template <std::size_t n>
std::array<double, n> Solve(std::array<std::array<double, n>, n> a, std::array<double, n> b) {
  for (std::size_t col = 0; col < n; ++col) {
    std::size_t pivot = col;
    for (std::size_t row = col + 1; row < n; ++row) {
      if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
    }
    std::swap(a[col], a[pivot]);
    std::swap(b[col], b[pivot]);
    for (std::size_t row = col + 1; row < n; ++row) {
      const double f = a[row][col] / a[col][col];
      for (std::size_t k = col; k < n; ++k)
        a[row][k] -= f * a[col][k];
      b[row] -= f * b[col];
    }
  }
  std::array<double, n> x{};
  for (std::size_t i = n; i-- > 0;) {
    double sum = b[i];
    for (std::size_t k = i + 1; k < n; ++k)
      sum -= a[i][k] * x[k];
    x[i] = sum / a[i][i];
  }
  return x;
}

// Server nanoseconds a put of `boxes`, over the options' number of puts.
double MeasureBoxes(const Options& options, marulex::x11::Presenter& presenter,
                    marulex::Surface& picture, const std::vector<Rect>& boxes) {
  static std::uint32_t colour = 0;
  // Read over the whole case: the server does nothing else meanwhile, and a read just after a put
  // could come before it has finished with it.
  const double before = CpuNanoseconds(options.server);
  for (int put = 0; put < options.puts; ++put) {
    if (!options.warm) SweepCaches();
    // The frame changes the boxes, as a tick does before its put.
    colour = (colour + 0x010203) & 0xFFFFFF;
    for (const Rect& box : boxes) {
      for (std::int32_t y = box.y; y < box.y + box.height; ++y)
        std::fill_n(&picture.At(box.x, y), box.width, marulex::Rgb(colour));
    }
    PutAndWait(presenter, boxes);
  }
  return (CpuNanoseconds(options.server) - before) / options.puts;
}

void Boxes(const Options& options, marulex::x11::Presenter& presenter, marulex::Surface& picture) {
  const Case cases[] = {
      {1, 8, 8},      {16, 8, 8},     {64, 8, 8},     {256, 8, 8},   {1024, 8, 8},
      {64, 8, 1},     {64, 8, 32},    {64, 8, 128},   {256, 8, 32},  {64, 32, 8},
      {64, 128, 8},   {64, 32, 32},   {64, 128, 32},  {16, 512, 32}, {256, 32, 32},
      {16, 256, 128}, {4, 1024, 256}, {1, 1920, 540}, {1024, 32, 8}, {1024, 8, 16},
      {128, 64, 64},  {512, 16, 24},  {4096, 8, 8},   {2048, 16, 8}, {32, 256, 16},
  };
  std::vector<std::vector<double>> runs(std::size(cases));
  for (int round = 0; round < options.rounds; ++round) {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const std::vector<Rect> boxes = Spread(cases[i]);
      if (!boxes.empty()) runs[i].push_back(MeasureBoxes(options, presenter, picture, boxes));
    }
  }
  struct Row {
    Case c;
    double boxes, rows, pixels, nanoseconds;
  };
  std::vector<Row> measured;
  std::printf("%6s %6s %6s %12s %12s\n", "boxes", "width", "height", "pixels", "server us");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    if (runs[i].empty()) {
      std::printf("%6d %6d %6d  does not fit\n", c.boxes, c.width, c.height);
      continue;
    }
    const double n = c.boxes;
    const Row row{c, n, n * c.height, n * c.height * c.width, Median(runs[i])};
    measured.push_back(row);
    std::printf("%6d %6d %6d %12.0f %12.2f\n", c.boxes, c.width, c.height, row.pixels,
                row.nanoseconds / 1000);
  }

  // cost = put + box * boxes + row * rows + pixel * pixels, least squares on the relative error,
  // so that the small puts a tick sends count as much as the large ones.
  std::array<std::array<double, 4>, 4> normal{};
  std::array<double, 4> right{};
  for (const Row& r : measured) {
    const std::array<double, 4> f = {1, r.boxes, r.rows, r.pixels};
    const double w = 1 / (r.nanoseconds * r.nanoseconds);
    for (std::size_t i = 0; i < 4; ++i) {
      for (std::size_t k = 0; k < 4; ++k)
        normal[i][k] += w * f[i] * f[k];
      right[i] += w * f[i] * r.nanoseconds;
    }
  }
  const std::array<double, 4> fit = Solve(normal, right);
  std::printf("\nfit: %.0f ns a put + %.1f ns a box + %.2f ns a row + %.4f ns a pixel\n", fit[0],
              fit[1], fit[2], fit[3]);
  std::printf("in pixels copied: a box %.0f, a row %.1f\n", fit[1] / fit[3], fit[2] / fit[3]);
  std::printf("%6s %6s %6s %12s %12s\n", "boxes", "width", "height", "server us", "fit us");
  for (const Row& r : measured) {
    const double model = fit[0] + fit[1] * r.boxes + fit[2] * r.rows + fit[3] * r.pixels;
    std::printf("%6d %6d %6d %12.2f %12.2f\n", r.c.boxes, r.c.width, r.c.height,
                r.nanoseconds / 1000, model / 1000);
  }
}

// The rectangles of `banded` with the gaps of up to `gap` pixels in each band closed.
std::vector<Rect> Bridged(std::span<const Rect> banded, std::int32_t gap) {
  std::vector<Rect> joined;
  for (const Rect& r : banded) {
    if (!joined.empty()) {
      Rect& last = joined.back();
      if (last.y == r.y && r.x - (last.x + last.width) <= gap) {
        last.width = r.x + r.width - last.x;
        continue;
      }
    }
    joined.push_back(r);
  }
  return joined;
}

// Each scene as the programs play it: composed into the shared picture and put tick after tick,
// with the gaps in its rows closed up to each of several widths in turn, tick by tick, so that
// every width meets the same frames and the same load.
void Scenes(const Options& options, xcb_connection_t* connection, xcb_window_t root) {
  const marulex::Surface atlas = marulex::LoadAtlas();
  constexpr std::int32_t kGaps[] = {0, 32, 64, 128, 256, 512, kWidth};
  constexpr std::size_t kCount = std::size(kGaps);
  std::printf("\n%-12s %6s %8s %8s %10s %12s\n", "scene", "gap", "boxes", "rows", "pixels",
              "server us");
  for (const auto& [name, setting] : {std::pair{"bound-balls", marulex::SceneSetting{2}},
                                      std::pair{"corinth", marulex::SceneSetting{3}},
                                      std::pair{"turn-balls", marulex::SceneSetting{4}}}) {
    marulex::Animation animation(kWidth, kHeight, setting, 180, 12345u, atlas,
                                 marulex::Composition::kDirty,
                                 marulex::x11::SharedPixels::Create(kWidth, kHeight));
    auto presenter = marulex::x11::Presenter::Create(connection, root, animation.Image1());
    // Corinth is measured with its board busy, as it runs for most of an hour.
    for (int tick = 0; tick < (setting == marulex::SceneSetting{3} ? 4000 : 50); ++tick)
      animation.Timer1Timer();
    PutAndWait(*presenter, std::vector<Rect>{animation.Image1().Bounds()});
    double boxes[kCount] = {}, rows[kCount] = {}, pixels[kCount] = {}, spent[kCount] = {};
    const int ticks = options.puts * options.rounds * static_cast<int>(kCount);
    for (int tick = 0; tick < ticks; ++tick) {
      const std::size_t which = static_cast<std::size_t>(tick) % kCount;
      if (!options.warm) SweepCaches();
      animation.Timer1Timer();
      const std::vector<Rect> put = Bridged(animation.Changed(), kGaps[which]);
      for (const Rect& r : put) {
        boxes[which] += 1;
        rows[which] += r.height;
        pixels[which] += double{1} * r.width * r.height;
      }
      const double before = CpuNanoseconds(options.server);
      PutAndWait(*presenter, put);
      spent[which] += CpuNanoseconds(options.server) - before;
    }
    const double each = double{1} * ticks / kCount;
    for (std::size_t i = 0; i < kCount; ++i) {
      std::printf("%-12s %6d %8.0f %8.0f %10.0f %12.2f\n", name, kGaps[i], boxes[i] / each,
                  rows[i] / each, pixels[i] / each, spent[i] / each / 1000);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(
        stderr,
        "usage: shm_put_cost SERVER_PID [--boxes | --scenes] [--warm] [--puts N] [--rounds N]\n");
    return 2;
  }
  Options options;
  options.server = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--warm") {
      options.warm = true;
    } else if (argument == "--puts" && i + 1 < argc) {
      options.puts = std::max(1, std::atoi(argv[++i]));
    } else if (argument == "--boxes") {
      options.scenes = false;
    } else if (argument == "--scenes") {
      options.boxes = false;
    } else if (argument == "--rounds" && i + 1 < argc) {
      options.rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return 2;
    }
  }

  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    std::fprintf(stderr, "no X server\n");
    return 1;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  {
    marulex::Surface picture(kWidth, kHeight, marulex::x11::SharedPixels::Create(kWidth, kHeight));
    auto presenter = marulex::x11::Presenter::Create(connection, screen->root, picture);
    if (!presenter || !marulex::x11::Presenter::Shared(picture) ||
        screen->width_in_pixels < kWidth || screen->height_in_pixels < kHeight) {
      std::fprintf(stderr, "needs a %d x %d screen of 24-bit colour that shares memory\n", kWidth,
                   kHeight);
      return 1;
    }
    std::printf("%s caches, %d puts a case in each of %d rounds; X server CPU a put (median)\n",
                options.warm ? "warm" : "cold", options.puts, options.rounds);
    if (options.boxes) Boxes(options, *presenter, picture);
  }
  if (options.scenes) Scenes(options, connection, screen->root);
  xcb_disconnect(connection);
  return 0;
}
