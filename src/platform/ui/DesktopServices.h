#pragma once

// What the system panels hand over to the desktop: opening a file or folder
// with its default application (xdg-open, started without a shell), the app's
// own settings page, and review prompts, which are only recorded here. Tests
// replace the opener to see what would be opened. Main thread only.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace plat::ui {

class DesktopServices {
 public:
  // Told once, on the main queue, whether the launcher took the target.
  using Completion = std::function<void(bool handedOver)>;
  // Must call `done` exactly once, from any thread, even before it returns.
  using Opener = std::function<void(const std::string& target, Completion done)>;

  static DesktopServices& shared();

  // `done` hears false when the target is empty or missing, the launcher
  // cannot start, or it exits with a failure; always later, never from
  // within the call.
  void openWithDefaultApplication(const std::filesystem::path& path, Completion done);
  void openURL(const std::string& url, Completion done);
  void setOpener(Opener opener) { opener_ = std::move(opener); }

  // The app's settings page, shown by whatever the app registered.
  void setSettingsPageHandler(std::function<void()> handler) { settingsPage_ = std::move(handler); }
  bool openApplicationSettings();

  // A request to ask the user for a review (recorded, never shown).
  void requestReview();
  int reviewRequestCount() const { return reviewRequests_; }

  // The default opener, settings handler and counts (tests).
  void reset();

 private:
  DesktopServices();
  static void launch(const std::string& target, Completion done);

  Opener opener_;
  std::function<void()> settingsPage_;
  int reviewRequests_ = 0;
};

}  // namespace plat::ui
