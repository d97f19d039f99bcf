/*
 * Forks, limits the child, runs the work there and translates the child's wait status into an
 * outcome. The exit code is the only channel back: 0 and 1 carry the verdict, 3 means a limit
 * could not be set, 4 means the work threw. Changes the work makes to memory stay in the child.
 */
#include "support/BoundedRun.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>

namespace testsupport {

namespace {

// The process's address space in bytes, from /proc.
std::uint64_t addressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The kernel reports this figure in kB, hence the factor 1024.
    if (line.starts_with("VmSize:")) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

bool limit(int resource, std::uint64_t bytes) {
  const rlimit value{bytes, bytes};
  return setrlimit(resource, &value) == 0;
}

[[noreturn]] void runChild(const std::function<bool()>& work, const Bounds& bounds) {
  // RLIMIT_AS covers the whole address space, so what the fork inherited is added to the
  // allowance.
  if (!limit(RLIMIT_AS, addressSpaceInUse() + bounds.extraAddressSpace)) _exit(3);
  if (bounds.fileBytes > 0 && !limit(RLIMIT_FSIZE, bounds.fileBytes)) _exit(3);
  // SIGALRM's default action ends the child, which the parent reports as running out of time.
  alarm(bounds.seconds);
  bool verdict = false;
  try {
    verdict = work();
  } catch (...) {
    _exit(4);
  }
  // _exit skips the exit handlers and stream flushing inherited from the test process.
  _exit(verdict ? 0 : 1);
}

}  // namespace

BoundedOutcome runBounded(const std::function<bool()>& work, const Bounds& bounds) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) runChild(work, bounds);
  BoundedOutcome outcome;
  if (child < 0) {
    outcome.failure = "cannot fork";
    return outcome;
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child && errno == EINTR) waitpid(child, &status, 0);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (WIFEXITED(status) && WEXITSTATUS(status) <= 1) {
    outcome.endedNormally = true;
    outcome.verdict = WEXITSTATUS(status) == 0;
  } else if (WIFEXITED(status)) {
    outcome.failure = WEXITSTATUS(status) == 4 ? "threw" : "could not limit itself";
  } else if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    outcome.failure = signal == SIGALRM   ? "ran out of time"
                      : signal == SIGXFSZ ? "wrote past its file-size limit"
                                          : "died of signal " + std::to_string(signal);
  }
  return outcome;
}

}  // namespace testsupport
