// The cost of one frame with 10,000 live tasks: half step every frame, a
// quarter wait on a long seconds wait and a quarter are paused. Reports the
// frame time and the time per routine step taken in it.
#include <benchmark/benchmark.h>

#include "app_main.h"

#include <chrono>
#include <vector>

#include "core/mono_mgr.h"
#include "core/task_mgr.h"
#include "engine/io/console.h"
#include "engine/loop/frame_loop.h"

namespace {

int64_t gSteps = 0;

engine::Routine EveryFrame() {
  while (true) {
    ++gSteps;
    co_yield engine::NextFrame{};
  }
}

engine::Routine LongWait() {
  while (true) {
    ++gSteps;
    co_yield engine::WaitSeconds{1e9};
  }
}

void BM_FrameWithTasks(benchmark::State& state) {
  engine::Console::SetEcho(false);
  auto& loop = engine::FrameLoop::Main();
  loop.ResetForTests();
  const int total = static_cast<int>(state.range(0));
  std::vector<MyFramework::TaskPtr> tasks;
  tasks.reserve(total);
  for (int i = 0; i < total; ++i) {
    if (i % 2 == 0) {
      tasks.push_back(MyFramework::TaskMgr::Run(EveryFrame()));
    } else if (i % 4 == 1) {
      tasks.push_back(MyFramework::TaskMgr::Run(LongWait()));
    } else {
      auto t = MyFramework::TaskMgr::Run(EveryFrame());
      t->Pause();
      tasks.push_back(t);
    }
  }
  loop.RunFrames(3);  // past the start-up frames
  gSteps = 0;
  int64_t frames = 0;
  auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    loop.RunFrame();
    ++frames;
  }
  double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count();
  // Steps of the tasks' own routines; every live driver steps too, so this
  // is the frame's cost spread over the work it did.
  double stepsPerFrame = static_cast<double>(gSteps) / static_cast<double>(frames);
  state.counters["task_steps_per_frame"] = stepsPerFrame;
  state.counters["frame_us"] = ns / static_cast<double>(frames) / 1000.0;
  state.counters["ns_per_task_step"] = ns / static_cast<double>(frames) / stepsPerFrame;
  tasks.clear();
  loop.Routines().Clear();
}

}  // namespace

BENCHMARK(BM_FrameWithTasks)->Arg(10000)->Unit(benchmark::kMicrosecond);
SKYLOFT_BENCHMARK_MAIN()
