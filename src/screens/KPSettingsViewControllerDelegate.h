#pragma once

// What the settings screen tells the about screen about its bulk actions.

class KPSettingsViewControllerDelegate {
 public:
  virtual ~KPSettingsViewControllerDelegate() = default;
  // Every stored session was deleted.
  virtual void deleteAllSessions() = 0;
  // The sample projects were installed again.
  virtual void sampleProjectsInstalled() = 0;
};
