// The effects' benchmark program: every file of bench/effects registers its
// own benchmarks.

#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
