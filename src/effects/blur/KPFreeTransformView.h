#pragma once

// Free transform's canvas view: the current layer's quadrilateral with a
// handle on each corner. One finger drags the corner within 30 points of
// where it lands, or else the whole quadrilateral; a move that would make it
// concave or crossed is refused (the corners stay, the unchanged corners
// are published again). With the store's reference grid (0, 9 or 19 cells
// across the canvas image) a touch closer than 15 points to a crossing snaps
// to it, with one light haptic per newly reached crossing. A finger resting
// on a corner for 0.6 s shows the loupe (when the magnifier setting asks for
// one), refreshed at most 60 times a second and only after moves. Two
// fingers move, scale and turn the quadrilateral (not checked for
// convexity). A tap toggles zoom mode, in which nothing is drawn, touches do
// not edit and the canvas pans and zooms.
//
// Publication: the corners as KPFreeTransformParams under
// "freeTransformParams", at most once per 1/70 s unless the change is final;
// a pending reset request of the store returns the corners to the layer's
// rectangle first. Releasing the view resets the store's free-transform group.

#include <memory>

#include "effects/blur/KPCanvasHandleView.h"
#include "effects/blur/KPFreeTransformParams.h"
#include "effects/blur/KPLayerQuad.h"
#include "features/KPToolView.h"
#include "masks/KPMaskToolLoupe.h"
#include "platform/ui/FeedbackGenerator.h"

class oZFeatureSettingsStore;

namespace plat {
class Timer;
}

class KPFreeTransformView : public KPCanvasHandleView<KPToolView> {
 public:
  using Corners = KPLayerQuad::Corners;  // TL, TR, BR, BL
  static constexpr double kPublishIntervalMs = 1000.0 / 70.0;
  static constexpr double kGrabDistance = 30;
  static constexpr double kSnapDistance = 15;
  static constexpr double kLoupeDelay = KPMaskToolLoupe::kDelay;
  static constexpr double kLoupeRefresh = 1.0 / 60.0;
  static constexpr double kHandleRadius = 8;
  static constexpr double kGridAlpha = 0.6;
  static constexpr int kMoveQuad = 1;

  ~KPFreeTransformView() override;

  const Corners& coordinates() const { return mQuad.coordinates; }
  const Corners& vertices() const { return mQuad.vertices; }
  const KPFreeTransformParams& params() const { return mParams; }
  int movingVertex() const { return mMovingVertex; }
  bool snapped() const { return mSnapped; }
  plat::Point gestureCenter() const { return mGestureCenter; }
  bool loupeTimerPending() const { return mLoupeGlassTimer != nullptr; }
  bool loupeRefreshing() const { return mLoupUpdateTimer != nullptr; }
  const KPMaskToolLoupe& loupe() const { return mLoupe; }

  void convertToViewVertices() { mQuad.convertToViewVertices(); }
  void convertToTextureVertices() { mQuad.convertToTextureVertices(); }
  void updateParams();
  // The nearest grid crossing when closer than kSnapDistance, else `p`.
  plat::Point getSnappedPoint(plat::Point p);
  // The corner within kGrabDistance of `p` (the lower index on a tie), or -1.
  int getVertexAtPoint(plat::Point p) const;
  int getActionAtPoint(plat::Point) const { return kMoveQuad; }

  void publishParams() override;

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  explicit KPFreeTransformView(plat::Rect frame);
  void layoutSubviews() override;
  double minimumPublishIntervalMs() const override { return kPublishIntervalMs; }

  void centredGestureBegan(const plat::ui::GestureRecognizer& gesture) override;
  void touchMoved(plat::Point from, plat::Point to) override;
  void touchesFinished(bool cancelled) override;
  // Two-finger steps about the gesture's centre, then a plain move.
  void scaleBy(float factor) override;
  void rotateFromTo(float from, float to) override;
  void moveFromTo(plat::Point from, plat::Point to) override;
  // A two-finger edit of the view corners: its publication.
  void gestureChanged(bool isFinal) override;

 private:
  void publishWithFinalChange(bool final);
  void setupMagnifyingGlassAt(const std::shared_ptr<plat::ui::Touch>& touch);
  void updateLoup();
  void stopLoupe();

  KPLayerQuad mQuad;
  KPFreeTransformParams mParams;
  int mMovingVertex = -1;
  int mActionType = kMoveQuad;
  // Where the last one-finger edit left the finger, snapped.
  plat::Point mLastTouchPoint;
  // A finger elsewhere on the screen during the last move.
  bool mOtherTouchesDown = false;
  plat::ui::FeedbackGenerator mImpactGenerator{plat::ui::ImpactFeedbackStyle::Light};
  KPMaskToolLoupe mLoupe;
  std::shared_ptr<plat::Timer> mLoupeGlassTimer;
  std::shared_ptr<plat::Timer> mLoupUpdateTimer;
  bool loupNeedsUpdate = false;
  bool mSnapped = false;
  int lastGridX = -1;
  int lastGridY = -1;
  plat::Point mGestureCenter;
  std::weak_ptr<oZFeatureSettingsStore> mStore;
};
