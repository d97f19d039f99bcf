#pragma once

// Every benchmark program's main (BenchMain.cpp): it runs the benchmarks
// asked for and ends with status 1 when any of them stopped with an error
// (a result that failed its check, a wait in vain), so that a run that
// timed nothing, or timed a wrong result, cannot pass for a figure.

#include <cstdint>
#include <functional>

namespace benchsupport {

// A smoke run (scripts/run-bench-smoke sets VORANDEL_BENCH_SMOKE) runs each
// benchmark once: what a benchmark asks for at its registration gives way.
bool smokeRun();
// `seconds`, or the least time there is in a smoke run.
double minTime(double seconds);
// `count` of iterations or repetitions, or 1 in a smoke run.
int64_t iterations(int64_t count);
int repetitions(int count);

// Runs `cleanup` after the last benchmark, before the program's statics
// (the GPU context among them) are destroyed; in the order added.
void runAtEnd(std::function<void()> cleanup);

}  // namespace benchsupport
