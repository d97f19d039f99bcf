#pragma once

// A transparent dial over the hue circle: a pointer from the centre in the
// direction `angle` (radians, clockwise on screen from 3 o'clock) and two
// marks `range` x pi apart around it. A touch anywhere on the view turns the
// pointer towards the finger about the view's centre; after a touch the
// angle lies in (-pi/2, 3pi/2). A touch on the vertical centre line counts
// as 0.001 to its right. Main thread only.

#include <memory>

#include "adjust/KPAngleRangeDelegate.h"
#include "platform/ui/View.h"

class KPAngleRangeView : public plat::ui::View {
 public:
  void setAngle(double angle);
  void setRange(double range);
  double angle() const { return angle_; }
  double range() const { return range_; }
  double startAngle() const { return startAngle_; }
  // The pointer angle a touch at `point` (view coordinates) gives.
  double angleForPoint(plat::Point point) const;
  std::shared_ptr<KPAngleRangeDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPAngleRangeDelegate>& delegate) { delegate_ = delegate; }

  // A light line: dark at alpha 0.2 3 / zoom wide under white at alpha 0.6
  // 2 / zoom wide.
  static void drawLineOnContextFromPointToPointWithZoomScale(plat::graphics::GraphicsContext& context,
                                                             plat::Point from, plat::Point to,
                                                             float zoomScale);

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;
  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

 protected:
  explicit KPAngleRangeView(plat::Rect frame = {});

 private:
  void finishTurn();

  double angle_ = 0;
  double range_ = 0;
  double startAngle_ = 0;
  std::weak_ptr<KPAngleRangeDelegate> delegate_;
};
