#pragma once

// Every benchmark program's main (BenchMain.cpp): it runs the benchmarks
// asked for and ends with status 1 when any of them stopped with an error
// (a result that failed its check, a wait in vain), so that a run that
// timed nothing, or timed a wrong result, cannot pass for a figure.

#include <functional>

namespace benchsupport {

// Runs `cleanup` after the last benchmark, before the program's statics
// (the GPU context among them) are destroyed; in the order added.
void runAtEnd(std::function<void()> cleanup);

}  // namespace benchsupport
