#include "platform/ui/DesktopServices.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "platform/foundation/Log.h"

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

// The target goes to xdg-open as one argument, never through a shell; a
// thread reaps the child so no zombie is left.
bool DesktopServices::launch(const std::string& target) {
  // Would be read as an option.
  if (target.starts_with('-')) return false;
  std::string program = "xdg-open";
  std::vector<char*> argv{program.data(), const_cast<char*>(target.c_str()), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    logError("DesktopServices : cannot start xdg-open");
    return false;
  }
  std::thread([child] {
    int status = 0;
    waitpid(child, &status, 0);
  }).detach();
  return true;
}

bool DesktopServices::openWithDefaultApplication(const std::filesystem::path& path) {
  if (path.empty()) return false;
  std::error_code error;
  const auto absolute = std::filesystem::absolute(path, error);
  if (error || !std::filesystem::exists(absolute, error)) {
    logError("DesktopServices : nothing to open at {}", path.string());
    return false;
  }
  return opener_(absolute.string());
}

bool DesktopServices::openURL(const std::string& url) {
  if (url.empty()) return false;
  return opener_(url);
}

bool DesktopServices::openApplicationSettings() {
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
