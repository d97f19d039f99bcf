#pragma once

// The image sides the mask benchmarks sweep, one run each: 1024, 2048 and
// 3264 (a 12-megapixel photo's longer side), timed on the wall clock in
// milliseconds for at least 2 s (once in a smoke run).

#include <benchmark/benchmark.h>

#include "support/BenchMain.h"

namespace benchsupport {

inline void sideSweep(benchmark::internal::Benchmark* run) {
  run->Arg(1024)->Arg(2048)->Arg(3264)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(minTime(2));
}

}  // namespace benchsupport
