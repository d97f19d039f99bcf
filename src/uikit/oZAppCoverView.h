#pragma once

// The full-screen cover shown while a long operation runs. Until the UI kit
// draws it, covering and uncovering are written to the log.
// Callable from any thread.

#include <string>

class oZAppCoverView {
 public:
  static void coverAppWithMessageShowActivity(const std::string& message, bool showActivity);
  // Harmless when no cover is shown.
  static void uncover();
};
