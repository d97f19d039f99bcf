#pragma once

// The perspective tilt: one finger tilts the current layer. Dragging up
// narrows the top edge and widens the bottom one by 1 + (the drag / the
// view's diagonal); dragging left shortens the left edge and lengthens the
// right one the same way. The corners are published as the free transform's
// (KPFreeTransformParams under "freeTransformParams"), at most once per
// 1000/60 ms unless the change is final; a pending reset request of the
// store returns them to the layer's rectangle first. No catalogue record
// names this view.

#include <array>

#include "effects/blur/KPFreeTransformParams.h"
#include "effects/blur/KPLayerQuad.h"
#include "features/KPToolView.h"

class KPTiltView : public KPToolView {
 public:
  using Corners = KPLayerQuad::Corners;  // TL, TR, BR, BL
  static constexpr Corners kRestCorners = KPLayerQuad::kRestCorners;

  const Corners& coordinates() const { return mQuad.coordinates; }
  const KPFreeTransformParams& params() const { return mParams; }
  double rotationY() const { return mRotationY; }

  void convertToViewVertices() { mQuad.convertToViewVertices(); }
  void convertToTextureVertices() { mQuad.convertToTextureVertices(); }
  void updateParams();
  void publishParams() override;
  void scrollViewZoomed() override { setNeedsDisplay(); }

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

 protected:
  explicit KPTiltView(plat::Rect frame) : KPToolView(frame) {}
  void layoutSubviews() override;

 private:
  // One tilt step for a move from `previous` to `location` (view points).
  void tilt(plat::Point previous, plat::Point location);

  KPLayerQuad mQuad;
  Corners mOriginalCoordinates = kRestCorners;
  KPFreeTransformParams mParams;
  int mTouchCount = 0;
  double mRotationY = 0;
  double mLastTouchTime = -1e300;
};
