#pragma once

// The full-screen cover shown while a long operation runs, and the
// touch-swallowing freeze of the whole interface. Until the UI kit draws the
// cover, covering and uncovering are written to the log.
// Callable from any thread.

#include <string>

class oZAppCoverView {
 public:
  static void coverAppWithMessageShowActivity(const std::string& message, bool showActivity);
  // Harmless when no cover is shown.
  static void uncover();
  // One transparent full-size view over the top-most controller's view that
  // takes every touch; on the main queue. Freezing twice keeps one view.
  static void freezeUI();
  static void unfreezeUI();
  // Whether the freeze view is up (main thread).
  static bool isFrozen();
};
