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

#include "effects/blur/KPFreeTransformParams.h"
#include "effects/blur/KPLayerQuad.h"
#include "features/KPToolView.h"
#include "masks/KPMaskToolLoupe.h"
#include "platform/ui/FeedbackGenerator.h"
#include "platform/ui/GestureRecognizer.h"

class oZFeatureSettingsStore;

namespace plat {
class Timer;
}
namespace plat::ui {
class PanGestureRecognizer;
class PinchGestureRecognizer;
class RotationGestureRecognizer;
}  // namespace plat::ui

class KPFreeTransformView : public KPToolView, public plat::ui::GestureRecognizerDelegate {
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
  bool zoomEnabled() const { return mZoomEnabled; }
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

  void enableZoom(bool enable) override;
  void scrollViewZoomed() override { setNeedsDisplay(); }
  void publishParams() override;
  void move(plat::ui::PanGestureRecognizer& pan);
  void scale(plat::ui::PinchGestureRecognizer& pinch);
  void rotate(plat::ui::RotationGestureRecognizer& rotation);
  void removeGestureRecognizers();

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
      plat::ui::GestureRecognizer& asking, plat::ui::GestureRecognizer& other) override;

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  explicit KPFreeTransformView(plat::Rect frame);
  void didMake() override;
  void layoutSubviews() override;
  double minimumPublishIntervalMs() const override { return kPublishIntervalMs; }

 private:
  // A pinch or a rotation about the gesture's centre: each step edits the
  // corners by the change of `value` since the last step; `last` holds
  // `endValue` after the end and, unless it starts from the gesture's own
  // value, from the beginning.
  struct CentredGesture {
    double KPFreeTransformView::*last;
    double endValue;
    bool startsFromValue;
    plat::Point (*edit)(plat::Point p, plat::Point centre, double step);
  };
  void centredStep(const plat::ui::GestureRecognizer& gesture, double value, CentredGesture kind);
  void setupGestureRecognizers();
  // A two-finger edit of the view corners, then its publication.
  void gestureEdited(bool final);
  void publishWithFinalChange(bool final);
  void setupMagnifyingGlassAt(const std::shared_ptr<plat::ui::Touch>& touch);
  void updateLoup();
  void stopLoupe();

  KPLayerQuad mQuad;
  KPFreeTransformParams mParams;
  int mMovingVertex = -1;
  int mActionType = kMoveQuad;
  plat::Point mLastTouchPoint;
  int mTouchCount = 0;
  int mMoveCount = 0;
  bool mZoomEnabled = false;
  plat::ui::FeedbackGenerator mImpactGenerator{plat::ui::ImpactFeedbackStyle::Light};
  KPMaskToolLoupe mLoupe;
  std::shared_ptr<plat::Timer> mLoupeGlassTimer;
  std::shared_ptr<plat::Timer> mLoupUpdateTimer;
  bool loupNeedsUpdate = false;
  bool mSnapped = false;
  int lastGridX = -1;
  int lastGridY = -1;
  double lastScale = 1;
  double lastRotation = 0;
  plat::Point lastTransPoint;
  plat::Point mGestureCenter;
  long touchCount = 0;
  std::shared_ptr<plat::ui::PinchGestureRecognizer> mPinchRecognizer;
  std::shared_ptr<plat::ui::RotationGestureRecognizer> mRotationRecognizer;
  std::shared_ptr<plat::ui::PanGestureRecognizer> mPanRecognizer;
  std::weak_ptr<oZFeatureSettingsStore> mStore;
};
