#pragma once

// The counters the mask benchmarks report beside the real time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <thread>

#include "support/SessionPhotos.h"

namespace maskbench {

// The cores, and the process's CPU time per iteration over every thread
// (the software GPU's included) since `cpuStart`: the work without the
// waiting, which a loaded machine disturbs far less than the real time.
inline void addCounters(benchmark::State& state, double cpuStart) {
  state.counters["cores"] = double(std::thread::hardware_concurrency());
  state.counters["cpu_ms"] =
      (benchsupport::processCpuSeconds() - cpuStart) * 1e3 / double(std::max<int64_t>(1, state.iterations()));
}

}  // namespace maskbench
