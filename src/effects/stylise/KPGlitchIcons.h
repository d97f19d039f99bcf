#pragma once

// The glitch panel's preset thumbnails: the layer under each of the sixteen
// presets at distort 0.5 and colour X 0.5 (colour Y the store's), at most
// 128 pixels on the longer side, rendered by a private glitch pass on the
// editor's background queue; the list is read and written under one lock.

#include "effects/stylise/KPGradientBlendIcons.h"

class KPGlitchIcons : public KPGradientBlendIcons {
 protected:
  std::shared_ptr<KPFilterProjector> makeFilter() const override;
  plat::Value::Dictionary paramsForMode(int preset) const override;
  int iconCount() const override;
};
