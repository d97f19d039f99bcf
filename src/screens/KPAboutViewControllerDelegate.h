#pragma once

// What the about and settings screen tells the screen that opened it.

class KPAboutViewControllerDelegate {
 public:
  virtual ~KPAboutViewControllerDelegate() = default;
  // After the screen has closed.
  virtual void aboutViewControllerClosed() = 0;
  // After the settings deleted every session.
  virtual void aboutViewControllerRemovedAllSessions() = 0;
  // After the sample projects were installed again.
  virtual void aboutViewControllerSamplesInstalled() = 0;
};
