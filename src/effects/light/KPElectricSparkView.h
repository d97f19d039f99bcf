#pragma once

// The electric spark's view: dictionaries carry seven of the group's store
// values under their own names, "paramID" and no "mustRender", at most one
// per 12.5 ms while a change is passing (the seed and colour travel through
// the store only); releasing it resets the ElectricSpark group.

#include "colortools/KPColorToolView.h"

class KPElectricSparkView : public KPColorToolView {
 public:
  static constexpr double kPublishIntervalMs = 12.5;

 protected:
  explicit KPElectricSparkView(plat::Rect frame);
  double minimumPublishIntervalMs() const override { return kPublishIntervalMs; }
};
