#pragma once

// Vignette's canvas view: the ellipse (the layer's box times vignetteRadius,
// turned with the layer) outlined over the canvas. A pinch scales the radius
// within 0.1..1.3; one-finger moves change nothing; a tap (all fingers lifted
// after at most 7 moves) toggles zoom mode, in which nothing is drawn and the
// canvas under the view pans and zooms. Releasing the view resets the store's
// Vignette group.

#include <memory>

#include "features/KPToolView.h"
#include "platform/ui/GestureRecognizer.h"

namespace plat::ui {
class PinchGestureRecognizer;
}  // namespace plat::ui

class KPVignetteView : public KPToolView, public plat::ui::GestureRecognizerDelegate {
 public:
  static constexpr int kTapMoves = 7;
  static constexpr float kMinRadius = 0.1f;
  static constexpr float kMaxRadius = 1.3f;

  ~KPVignetteView() override;

  // The ellipse's box in view coordinates, before the layer's turn.
  plat::Rect ellipseRect() const;
  void enableZoom(bool enable) override;
  bool zoomEnabled() const { return mZoomEnabled; }
  void scale(plat::ui::PinchGestureRecognizer& pinch);
  void publishParams() override;
  void removeGestureRecognizers();
  void scrollViewZoomed() override { setNeedsDisplay(); }

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
      plat::ui::GestureRecognizer& asking, plat::ui::GestureRecognizer& other) override;

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;

  const std::shared_ptr<plat::ui::PinchGestureRecognizer>& pinchRecognizer() const {
    return mPinchRecognizer;
  }

 protected:
  explicit KPVignetteView(plat::Rect frame);
  void didMake() override;
  void layoutSubviews() override;

 private:
  void setupGestureRecognizers();

  plat::Point mLastPoint;
  std::shared_ptr<plat::ui::PinchGestureRecognizer> mPinchRecognizer;
  float mLastScale = 1;
  int mTouchCount = 0;
  int mNumMoves = 0;
  bool mZoomEnabled = false;
};
