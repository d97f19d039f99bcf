#pragma once

// What start-up and the package installers tell the interface: the toast,
// the full-screen cover and the refresh requests of the screens that list
// what was installed. standard() reaches the program's own views; tests put
// recorders in their place.

#include <functional>
#include <string>

struct KPStartupInterface {
  std::function<void(const std::string& message)> showMessage;
  std::function<void(const std::string& message, bool showActivity)> coverApp;
  std::function<void()> uncover;
  std::function<void()> updateMaskLibrary;
  std::function<void()> updateSessions;
  std::function<void()> updatePasteboard;
  std::function<void()> reloadUI;

  static KPStartupInterface standard();
  // Tells nobody anything, for callers that report the outcome themselves.
  static KPStartupInterface silent();
};
