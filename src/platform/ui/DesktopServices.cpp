/*
 * Opens files and URLs through a replaceable opener, by default a spawned xdg-open, and reports
 * whether the target was handed over. Both open calls wrap the caller's completion so that it runs
 * later on the main queue, whichever thread the opener answers on. The settings page and the
 * review count are plain state that reset() returns to its starting values.
 */
#include "platform/ui/DesktopServices.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"

// POSIX leaves it to the program to declare this; it passes our environment on to the child.
extern char** environ;

namespace plat::ui {

DesktopServices& DesktopServices::shared() {
  static DesktopServices services;
  return services;
}

DesktopServices::DesktopServices() {
  reset();
}

void DesktopServices::reset() {
  opener_ = &DesktopServices::launch;
  settingsPage_ = {};
  reviewRequests_ = 0;
}

namespace {

void reportOnMainQueue(const DesktopServices::Completion& done, bool handedOver) {
  DispatchQueue::main().async([done, handedOver] {
    if (done) done(handedOver);
  });
}

DesktopServices::Completion onMainQueue(DesktopServices::Completion done) {
  return [done = std::move(done)](bool handedOver) { reportOnMainQueue(done, handedOver); };
}

}  // namespace

// The target goes to xdg-open as one argument, never through a shell. A
// thread waits for its exit status, which says whether a program took it.
void DesktopServices::launch(const std::string& target, Completion done) {
  // Would be read as an option.
  if (target.starts_with('-')) return done(false);
  std::string program = "xdg-open";
  // The argument list must end in null and takes non-const pointers, hence the local string and
  // the cast.
  std::vector<char*> argv{program.data(), const_cast<char*>(target.c_str()), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    logError("DesktopServices : cannot start xdg-open");
    return done(false);
  }
  // Waiting here would block the caller until xdg-open exits. The captures are copies because
  // launch() returns before the thread is done.
  std::thread([child, target, done = std::move(done)]() mutable {
    int status = 0;
    pid_t waited = 0;
    // A signal can interrupt the wait, which is then simply started again.
    while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    // Only a normal exit with code 0 counts; a child killed by a signal does not.
    const bool handedOver = waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!handedOver) logError("DesktopServices : xdg-open could not open {} (status {})", target, status);
    done(handedOver);
  }).detach();
}

void DesktopServices::openWithDefaultApplication(const std::filesystem::path& path, Completion done) {
  std::error_code error;
  const auto absolute = std::filesystem::absolute(path, error);
  if (path.empty() || error || !std::filesystem::exists(absolute, error)) {
    logError("DesktopServices : nothing to open at {}", path.string());
    return reportOnMainQueue(done, false);
  }
  // An absolute path starts with a slash, so a file named "-x" is not refused by the option check
  // in launch().
  opener_(absolute.string(), onMainQueue(std::move(done)));
}

void DesktopServices::openURL(const std::string& url, Completion done) {
  if (url.empty()) return reportOnMainQueue(done, false);
  opener_(url, onMainQueue(std::move(done)));
}

bool DesktopServices::openApplicationSettings() {
  // Empty after reset(), so the call answers false until a page has been set.
  if (!settingsPage_) {
    logError("DesktopServices : the app has no settings page");
    return false;
  }
  settingsPage_();
  return true;
}

void DesktopServices::requestReview() {
  ++reviewRequests_;
  logInfo("DesktopServices : review requested ({} so far)", reviewRequests_);
}

}  // namespace plat::ui
