#pragma once

// The touch view of the Clone brush. A circle marks the clone source; a
// touch that begins within 20 points of it drags the source, any other
// paints: its dictionaries ("brushPoint", "brushCount", "brushType",
// "cloneDelta" = source - stroke start, "clonePoint" = source, the flips,
// "paramID", ...) go to the clone pass, moves at most one per 1000/70 ms on
// the view's clock, the moves held back in between carried by the next
// dictionary (KPHeldMoves). While painting a cross marks where the stroke samples
// and a ring of the brush size follows the finger. Undo and redo cover the
// screen and become request dictionaries.
//
// The touch count never goes below 0: an end or cancel without a touch
// counted leaves it at 0.

#include <memory>

#include "brushes/KPHeldMoves.h"
#include "features/KPToolView.h"

namespace plat::ui {
class ImageView;
}
class KPBrushIndicator;

class KPCloneView : public KPToolView {
 public:
  static constexpr double kPublishIntervalMs = 1000.0 / 70.0;
  static constexpr double kMarkerSide = 40;
  static constexpr double kSourceGrabDistance = 20;

  ~KPCloneView() override;

  void layoutSubviews() override;
  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void scrollViewZooming() override {}
  void scrollViewZoomed() override;
  void undo() override;
  void redo() override;

  bool computeAndPushEventsEventType(const plat::ui::TouchList& touches, int type);
  void showIndicatorAt(plat::Point point);
  void positionCircle();
  void positionCross();

  bool paining() const { return paining_; }
  plat::Point cloneStartPoint() const { return cloneStartPoint_; }
  void setCloneStartPoint(plat::Point point) { cloneStartPoint_ = point; }
  plat::Point currentClonePoint() const { return currentClonePoint_; }
  plat::Point cloneDelta() const { return cloneDelta_; }
  int64_t numberOfTouches() const { return mNumberOfTouches; }
  bool cloneSourceMoving() const { return mCloneSourceMoving; }
  const std::shared_ptr<plat::ui::ImageView>& circleView() const { return mCircleView; }
  const std::shared_ptr<plat::ui::ImageView>& crossView() const { return mCrossView; }
  const KPBrushIndicator& brushIndicator() const { return *mBrushIndicator; }

 protected:
  explicit KPCloneView(plat::Rect frame = {});
  double minimumPublishIntervalMs() const override { return kPublishIntervalMs; }

 private:
  void pushRequest(bool undo);
  void centreMarkerOnLayerPoint(plat::ui::ImageView& marker, plat::Point layerPoint);

  int64_t mNumberOfTouches = 0;
  plat::Point mLastTouchPoint;
  bool mCloneSourceMoving = false;
  std::shared_ptr<plat::ui::ImageView> mCircleView;
  std::shared_ptr<plat::ui::ImageView> mCrossView;
  std::unique_ptr<KPBrushIndicator> mBrushIndicator;
  KPHeldMoves mHeldMoves;
  bool paining_ = false;
  plat::Point cloneStartPoint_;
  plat::Point currentClonePoint_;
  plat::Point cloneDelta_;
};
