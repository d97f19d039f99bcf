#pragma once

// The message of a change or a file that could not be saved: an alert that
// stays until the user closes it, over whichever screen is on top, on the
// classic and the Kova screens alike. Asked for from any thread; it shows at
// the next turn of the main run loop. While one is open, a later failure
// replaces nothing: it is logged, and the open alert already says that
// saving fails.

#include <memory>
#include <string>

namespace plat::ui {
class AlertController;
}

class KPSaveFailureAlert {
 public:
  static constexpr const char* kTitle = "Not Saved";
  // A screen that is being dismissed cannot present; the alert waits for
  // the next one this long, this many times.
  static constexpr double kRetryDelay = 0.25;
  static constexpr int kRetries = 20;

  // Any thread.
  static void show(const std::string& message);
  // The alert on screen, null when none is.
  static std::shared_ptr<plat::ui::AlertController> current();

 private:
  static void present(const std::string& message, int retriesLeft);
};
