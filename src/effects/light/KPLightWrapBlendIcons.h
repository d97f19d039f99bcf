#pragma once

// The light-wrap panel's Blend thumbnails: the layer with the wrap in each of
// the 18 modes at spread 4 and opacity 1 (the ambience is the store's),
// rendered by a private light-wrap pass on the editor's background queue.
// The composition the pass sees through the layer is flattened on the main
// thread when the thumbnails are asked for, before the work is queued.

#include <memory>

#include "document/oZBlendInfo.h"
#include "effects/stylise/KPGradientBlendIcons.h"

class KPLightWrapBlendIcons : public KPGradientBlendIcons {
 public:
  static constexpr double kIconSpread = 4.0;

  // Main thread: flattens the stack once, then renders as the base does.
  void createLightWrapIcons(const std::shared_ptr<KPMetalImage>& layerImage, IconReady ready);

 protected:
  std::shared_ptr<KPFilterProjector> makeFilter() const override;
  plat::Value::Dictionary paramsForMode(int mode) const override;

 private:
  std::shared_ptr<KPMetalImage> flattened_;
  oZBlendInfo placement_{};
};
