// The cost of one tick of each scene, as composed by the running program (frames restored
// piecewise) and by the reference path (the whole grid copied every frame). The "budget" column
// is the tick's share of the 24 ms tick interval, in percent.
//
// The Cold variants meet the surfaces as the running program does: between two ticks 24 ms pass,
// in which the X server, the toolkit and other programs use the caches, so a tick finds little of
// its surfaces there. They evict every cache level and the address translations before each tick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "scene/animation.h"
#include "scene/atlas.h"

namespace {

const marulex::Surface& Atlas() {
  static const marulex::Surface atlas = marulex::LoadAtlas();
  return atlas;
}

// Corinth starts empty and fills; it is measured once its 400 slots are busy and the board has
// frozen balls, which is how it runs for most of an hour.
constexpr int kCorinthWarmUpTicks = 4000;

// Writes over far more memory than the caches and the translation buffers hold.
void EvictCaches() {
  static std::vector<std::uint8_t> sweep(64u << 20, 1);
  for (std::size_t i = 0; i < sweep.size(); i += 64)
    sweep[i] = static_cast<std::uint8_t>(sweep[i] + 1);
  benchmark::DoNotOptimize(sweep.data());
  benchmark::ClobberMemory();
}

enum class Caches { kWarm, kCold };

void Tick(benchmark::State& state, std::int32_t mode, marulex::Composition composition,
          Caches caches = Caches::kWarm) {
  const auto width = static_cast<std::int32_t>(state.range(0));
  const auto height = static_cast<std::int32_t>(state.range(1));
  const auto balls = static_cast<std::int32_t>(state.range(2));
  auto animation = std::make_unique<marulex::Animation>(width, height, marulex::SceneSetting{mode},
                                                        balls, 12345u, Atlas(), composition);
  const int warm_up = mode == 3 ? kCorinthWarmUpTicks : 50;
  for (int tick = 0; tick < warm_up; ++tick)
    animation->Timer1Timer();
  if (mode == 3) {
    int busy = 0;
    for (std::size_t slot = 0; slot < 400; ++slot)
      busy += animation->State().Balls.BallState[slot] != 0;
    state.counters["busy_slots"] = busy;
  }
  for (auto _ : state) {
    if (caches == Caches::kCold) {
      state.PauseTiming();
      EvictCaches();
      state.ResumeTiming();
    }
    animation->Timer1Timer();
    benchmark::DoNotOptimize(animation->Image1().pixels.data());
  }
  state.counters["budget_pct"] = benchmark::Counter(
      0.024 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  std::int64_t changed = 0;
  for (const marulex::Rect& r : animation->Changed())
    changed += std::int64_t{r.width} * r.height;
  state.counters["changed_px"] = static_cast<double>(changed);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    for (const int balls : {180, 9999})
      b->Args({w, h, balls});
  }
  b->ArgNames({"w", "h", "balls"})->Unit(benchmark::kMicrosecond)->UseRealTime();
}

// Each cold tick first sweeps the caches, which takes far longer than the tick: a fixed number.
void ColdSizes(benchmark::internal::Benchmark* b) {
  Sizes(b);
  b->Iterations(300);
}

// The scenes' mode settings: 2 bound balls, 3 corinth, 4 turn balls.
struct Variant {
  const char* name;
  std::int32_t mode;
  marulex::Composition composition;
  Caches caches;
};
constexpr Variant kVariants[] = {
    {"BM_BoundBalls", 2, marulex::Composition::kDirty, Caches::kWarm},
    {"BM_Corinth", 3, marulex::Composition::kDirty, Caches::kWarm},
    {"BM_TurnBalls", 4, marulex::Composition::kDirty, Caches::kWarm},
    {"BM_BoundBallsWhole", 2, marulex::Composition::kFull, Caches::kWarm},
    {"BM_CorinthWhole", 3, marulex::Composition::kFull, Caches::kWarm},
    {"BM_TurnBallsWhole", 4, marulex::Composition::kFull, Caches::kWarm},
    {"BM_BoundBallsCold", 2, marulex::Composition::kDirty, Caches::kCold},
    {"BM_CorinthCold", 3, marulex::Composition::kDirty, Caches::kCold},
    {"BM_TurnBallsCold", 4, marulex::Composition::kDirty, Caches::kCold},
};

}  // namespace

int main(int argc, char** argv) {
  for (const Variant& variant : kVariants) {
    auto* benchmark = benchmark::RegisterBenchmark(variant.name, [variant](benchmark::State& s) {
      Tick(s, variant.mode, variant.composition, variant.caches);
    });
    if (variant.caches == Caches::kCold) {
      ColdSizes(benchmark);
    } else {
      Sizes(benchmark);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
