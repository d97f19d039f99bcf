// Compiled into each benchmark program itself (see BenchMain.h).

#include "support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// A function-local static is built on first use, so runAtEnd works even from another file's static
// initialisers, whatever order those run in.
std::vector<std::function<void()>>& cleanups() {
  static std::vector<std::function<void()>> all;
  return all;
}

// The display reporter the format option asks for, counting the runs that
// ended with an error.
template <typename Reporter>
class ErrorCounting : public Reporter {
 public:
  using Reporter::Reporter;
  // Notes each failed run before handing the batch on unchanged, so the printed output stays as
  // the base reporter makes it.
  void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
    for (const auto& run : runs) {
      if (run.error_occurred) failed_.push_back(run.benchmark_name() + ": " + run.error_message);
    }
    Reporter::ReportRuns(runs);
  }
  const std::vector<std::string>& failed() const { return failed_; }

 private:
  std::vector<std::string> failed_;
};

// The value of --benchmark_format (console when not given; console or json).
std::string formatOption(int argc, char** argv) {
  constexpr std::string_view kOption = "--benchmark_format=";
  std::string format = "console";
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // There is no break, so when the option is repeated the last one wins.
    if (argument.starts_with(kOption)) format = std::string(argument.substr(kOption.size()));
  }
  return format;
}

template <typename Reporter>
int runAll(std::unique_ptr<ErrorCounting<Reporter>> reporter) {
  benchmark::RunSpecifiedBenchmarks(reporter.get());
  for (const auto& cleanup : cleanups()) cleanup();
  benchmark::Shutdown();
  // Failures go to stderr, so JSON on stdout stays parseable.
  for (const auto& failure : reporter->failed()) std::cerr << "FAILED " << failure << '\n';
  return reporter->failed().empty() ? 0 : 1;
}

}  // namespace

namespace benchsupport {

bool smokeRun() {
  // Only the variable's presence counts, so even a value of 0 turns the smoke run on; it is read
  // once and kept.
  static const bool smoke = std::getenv("VORANDEL_BENCH_SMOKE") != nullptr;
  return smoke;
}

double minTime(double seconds) {
  return smokeRun() ? 1e-9 : seconds;
}

int64_t iterations(int64_t count) {
  return smokeRun() ? 1 : count;
}

int repetitions(int count) {
  return smokeRun() ? 1 : count;
}

void runAtEnd(std::function<void()> cleanup) {
  cleanups().push_back(std::move(cleanup));
}

}  // namespace benchsupport

int main(int argc, char** argv) {
  // Read before Initialize, which takes the flags it recognises out of argv.
  const std::string format = formatOption(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Other formats, csv included, fall through to the console reporter.
  if (format == "json") return runAll(std::make_unique<ErrorCounting<benchmark::JSONReporter>>());
  // A reporter passed in by hand gets no colour choice from the library, so colour is picked here
  // and kept out of pipes and files.
  const auto options = isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                             : benchmark::ConsoleReporter::OO_Tabular;
  return runAll(std::make_unique<ErrorCounting<benchmark::ConsoleReporter>>(options));
}
