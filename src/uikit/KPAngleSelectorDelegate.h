#pragma once

// What the straightening dial tells its owner; angles in radians.

class KPAngleSelector;

class KPAngleSelectorDelegate {
 public:
  virtual ~KPAngleSelectorDelegate() = default;
  virtual void angleSelectorAngleWillChange(KPAngleSelector& selector, double angle) = 0;
  virtual void angleSelectorAngleChanging(KPAngleSelector& selector, double angle) = 0;
  // The touch ended or was cancelled.
  virtual void angleSelectorAngleChanged(KPAngleSelector& selector, double angle) = 0;
};
