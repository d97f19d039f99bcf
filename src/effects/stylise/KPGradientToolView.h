#pragma once

// Base of the gradient fills' canvas views: publishes the store's gradient
// values under the fill's keys (prefix "gradientL" or "gradientR") with the
// aspect of the current layer as shown and "mustRender", marks the store
// linear or radial when made, and resets the Gradient group when released.

#include <string>

#include "colortools/KPColorToolView.h"
#include "document/oZBlendInfo.h"

namespace plat::graphics {
class GraphicsContext;
class Path;
}  // namespace plat::graphics

class KPGradientToolView : public KPColorToolView {
 public:
  static constexpr double kHandleRadius = 8;

  // The current layer's placement; the identity while the canvas shows the
  // current layer alone.
  static oZBlendInfo layerPlacement();
  // (base width x scale width) / (base height x scale height) of that
  // placement; 1 without a layer stack size.
  static float layerAspect();
  // A line or ring stroked black at 0.3 with width 2, then white at
  // `whiteAlpha` with width 1.
  static void strokeTwice(plat::graphics::GraphicsContext& context, const plat::graphics::Path& path,
                          double whiteAlpha);

 protected:
  KPGradientToolView(plat::Rect frame, std::string prefix, bool isEllipse);
  plat::Value::Dictionary extraParams() const override;
  // The fill's own values besides opacity, mode and aspect.
  virtual void addShapeParams(plat::Value::Dictionary& params) const = 0;
  std::string key(const char* suffix) const { return prefix_ + suffix; }

 private:
  std::string prefix_;
};
