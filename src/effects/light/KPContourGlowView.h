#pragma once

// The mask contour's and inner glow's view: dictionaries carry the group's
// five store values under the filter's keys, "paramID" and no "mustRender",
// at most one per 12.5 ms while a change is passing; releasing the view
// resets the group, so every opening starts from its defaults.

#include "colortools/KPColorToolView.h"

struct KPContourGlowGroup;

class KPContourGlowView : public KPColorToolView {
 public:
  static constexpr double kPublishIntervalMs = 12.5;

 protected:
  KPContourGlowView(plat::Rect frame, const KPContourGlowGroup& group);
  plat::Value::Dictionary extraParams() const override;
  double minimumPublishIntervalMs() const override { return kPublishIntervalMs; }

 private:
  const KPContourGlowGroup& group_;
};
