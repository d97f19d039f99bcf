#pragma once

// What the system panels hand over to the desktop: opening a file or folder
// with its default application (xdg-open, started without a shell and not
// waited for), the app's own settings page, and review prompts, which are
// only recorded here. Tests replace the opener to see what would be opened.
// Main thread only.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace plat::ui {

class DesktopServices {
 public:
  using Opener = std::function<bool(const std::string& target)>;

  static DesktopServices& shared();

  // False when the target is empty or could not be handed over.
  bool openWithDefaultApplication(const std::filesystem::path& path);
  bool openURL(const std::string& url);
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
  static bool launch(const std::string& target);

  Opener opener_;
  std::function<void()> settingsPage_;
  int reviewRequests_ = 0;
};

}  // namespace plat::ui
