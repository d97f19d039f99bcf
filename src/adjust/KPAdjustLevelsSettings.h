#pragma once

// The bar of the Level adjustment (kind 5): the channel chooser over the
// raised KPAdjustLevelsExtension. A reset puts every channel back and the
// chooser on the master channel.

#include "adjust/KPAdjustChannelBar.h"

class KPAdjustLevelsSettings : public KPAdjustChannelBar {
 public:
  std::shared_ptr<KPToolExtendedSettings> createSettings() override;

 protected:
  KPAdjustLevelsSettings() = default;
  int64_t* channelOf(KPLayerAdjust& adjust) const override;
};
