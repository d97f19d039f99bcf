#pragma once

// The bar of the Curve adjustment (kind 4): the channel chooser over the
// raised KPAdjustCurveExtension. A reset straightens all four curves and
// keeps the chosen channel.

#include "adjust/KPAdjustChannelBar.h"

class KPAdjustCurveSettings : public KPAdjustChannelBar {
 public:
  std::shared_ptr<KPToolExtendedSettings> createSettings() override;

 protected:
  KPAdjustCurveSettings() = default;
  int64_t* channelOf(KPLayerAdjust& adjust) const override;
};
