#pragma once

// The long shadow's arrow: from the view's centre to a tip that one finger
// drags from anywhere. Publishes "longShadowLenght" (arrow length over half
// the view's shorter side) and "longShadowAngle" (the arrow's angle in turns
// minus the current layer's rotation, none in view-only-layer mode). Each
// layout places the arrow again from the store's length and angle.

#include "effects/light/KPShadowEffectView.h"

class KPLongShadowView : public KPShadowEffectView {
 public:
  static constexpr double kBarbLength = 14;

  struct Published {
    float length;
    float angle;
  };
  // The values the arrow stands for.
  Published published() const;

  plat::Point currentCenter() const { return mCurrentCenter; }
  plat::Point directionPoint() const { return mDirectionPoint; }
  float radiusForMaxBlur() const { return mRadiusForMaxBlur; }

  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  explicit KPLongShadowView(plat::Rect frame);
  void layoutSubviews() override;
  plat::Value::Dictionary extraParams() const override;
  void dragHandleBy(plat::Point delta) override;

 private:
  void placeArrow();

  plat::Point mCurrentCenter;
  plat::Point mDirectionPoint;
  float mRadiusForMaxBlur = 0;
};
