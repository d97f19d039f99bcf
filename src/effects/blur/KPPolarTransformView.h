#pragma once

// Planet's view: no touches and no drawing; it publishes the store's six
// values as floats (at most once per 12.5 ms while a slider is dragged,
// without "mustRender") and resets the store's Polar group when released.

#include "colortools/KPColorToolView.h"

class KPPolarTransformView : public KPColorToolView {
 public:
  static constexpr double kPublishIntervalMs = 12.5;
  static constexpr const char* kKeys[] = {"polarZoom", "polarGravity", "polarRotation",
                                          "polarFade", "polarSize",    "polarTwist"};

 protected:
  explicit KPPolarTransformView(plat::Rect frame);
  double minimumPublishIntervalMs() const override { return kPublishIntervalMs; }
  plat::Value::Dictionary extraParams() const override;
};
