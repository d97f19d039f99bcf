#pragma once

class KPAngleRangeView;

// What the hue dial tells its owner during one touch; angles in radians.
class KPAngleRangeDelegate {
 public:
  virtual ~KPAngleRangeDelegate() = default;
  virtual void angleWillChange(KPAngleRangeView& view) = 0;
  virtual void angleChanging(KPAngleRangeView& view, double angle) = 0;
  virtual void angleChanged(KPAngleRangeView& view, double angle) = 0;
};
