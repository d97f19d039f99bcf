#pragma once

// What the first-run pager tells the screen that shows it.

class KPOnbordingDelegate {
 public:
  virtual ~KPOnbordingDelegate() = default;
  // Onboarding was finished or skipped and is recorded as done.
  virtual void onboardingDone() = 0;
};
