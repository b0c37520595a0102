// The main of a benchmark executable without figures: the benchmarks run in a
// process set up as the app's own is (its allocator policy), then as
// BENCHMARK_MAIN does.
#pragma once

#include <benchmark/benchmark.h>

#include "startup/memory_policy.h"

#define SKYLOFT_BENCHMARK_MAIN()                                              \
  int main(int argc, char** argv) {                                           \
    skyloft::startup::UseMemoryPolicy();                                      \
    benchmark::Initialize(&argc, argv);                                       \
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;         \
    benchmark::RunSpecifiedBenchmarks();                                      \
    benchmark::Shutdown();                                                    \
    return 0;                                                                 \
  }
