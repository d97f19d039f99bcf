#pragma once

// Shapes one tone curve by touch: a touch grabs the control point within 35
// curve units or inserts one where it lands (none past 8 points), moves
// drag it (at most one accepted move per 1000/55 ms, 1000/15 ms on slow
// devices, timed on the injectable clock), and lifting the finger more than
// 5 points above the view removes an inner point. Draws a grid, the
// identity diagonal, the curve and its points.
//
// Curve space is a square from 0 to h on both axes, h being the view's
// height less 10 when it is made; the view starts with the points (0, 0)
// and (h, h) and the output range 0..h. The host copies its curve in with
// setCurveColor and reads theCurve back. The value label follows touches
// but stays invisible unless a host shows it. Main thread only.

#include <cstdint>
#include <memory>

#include "adjust/oZCurve.h"
#include "adjust/oZCurveControlViewDelegate.h"
#include "core/oZColorFunctions.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/View.h"

namespace plat::ui {
class Label;
}

class oZCurveControlView : public plat::ui::View {
 public:
  static constexpr double kInset = 5;
  static constexpr float kGrabRadius = 35;
  static constexpr double kRemoveAbove = -5;
  static constexpr double kMoveInterval = 1000.0 / 55;
  static constexpr double kSlowMoveInterval = 1000.0 / 15;

  void setDefault();
  void setCurveColor(const oZCurve& curve, const oZRGBAColor& color);
  void reset();
  plat::Point physicalToLogical(plat::Point point) const;
  plat::Point logicalToPhysical(plat::Point point) const;
  void showValueLabel();
  void hideValueLabel();

  oZCurve& theCurve() { return theCurve_; }
  const oZCurve& theCurve() const { return theCurve_; }
  const oZRGBAColor& curveColor() const { return curveColor_; }
  double editingHeight() const { return windowRect_.size.height; }
  int32_t movingPointIndex() const { return movingPointIndex_; }
  const std::shared_ptr<plat::ui::Label>& valuesLabel() const { return valuesLabel_; }
  std::shared_ptr<oZCurveControlViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<oZCurveControlViewDelegate>& delegate) { delegate_ = delegate; }
  void setClock(std::shared_ptr<plat::Clock> clock) { clock_ = std::move(clock); }

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;
  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

 protected:
  explicit oZCurveControlView(plat::Rect frame);

 private:
  double now() const;
  void showPoint(const char* format, plat::Point point);
  void drawGrid(plat::graphics::GraphicsContext& context) const;
  void drawCurve(plat::graphics::GraphicsContext& context);
  void drawControlPoints(plat::graphics::GraphicsContext& context) const;

  oZCurve theCurve_;
  plat::Rect windowRect_;
  oZRGBAColor curveColor_{{0, 255, 0, 255}};
  int32_t movingPointIndex_ = -1;
  std::shared_ptr<plat::ui::Label> valuesLabel_;
  double lastTouchTime_ = 0;
  std::shared_ptr<plat::Clock> clock_;
  std::weak_ptr<oZCurveControlViewDelegate> delegate_;
};
