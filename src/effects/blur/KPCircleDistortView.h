#pragma once

// The canvas view shared by swirl, bump and pinch: a circle over the layer
// (centre and radius from the effect's store properties, the radius a
// fraction of the layer's shorter side as shown) with a knob at its centre.
// One finger starting on or inside the circle moves it, one starting outside
// resizes it (never below 10 points on screen); a pinch scales the radius, a
// two-finger pan moves the centre. A tap (all fingers lifted after at most 7
// moves) toggles zoom mode, in which nothing is drawn and the canvas pans and
// zooms. Dictionaries carry the radius in pixels of the layer's image.
// Releasing the view resets the effect's store group.

#include <memory>

#include "features/KPToolView.h"
#include "platform/ui/GestureRecognizer.h"

class oZFeatureSettingsStore;

namespace plat::ui {
class PanGestureRecognizer;
class PinchGestureRecognizer;
}  // namespace plat::ui

class KPCircleDistortView : public KPToolView, public plat::ui::GestureRecognizerDelegate {
 public:
  using Reset = void (oZFeatureSettingsStore::*)();
  static constexpr int kTapMoves = 7;
  static constexpr double kMinScreenRadius = 10;
  static constexpr double kKnobRadius = 8;

  // The effect's store properties (also its dictionary keys) and reset.
  struct Keys {
    const char* centreX;
    const char* centreY;
    const char* radius;
    const char* amount;
    Reset reset;
  };

  ~KPCircleDistortView() override;

  const Keys& keys() const { return mKeys; }
  // S: the shorter side of the layer as shown, in view points.
  double shownShorterSide() const;
  plat::Point circleCentre() const;
  double circleRadius() const;
  // The shorter side of the current layer's image in pixels; 0 without one.
  static double imageShorterSide();

  void enableZoom(bool enable) override;
  bool zoomEnabled() const { return mZoomEnabled; }
  void scale(plat::ui::PinchGestureRecognizer& pinch);
  void move(plat::ui::PanGestureRecognizer& pan);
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
    return pinchRecognizer_;
  }
  const std::shared_ptr<plat::ui::PanGestureRecognizer>& panRecognizer() const { return mPanRecognizer; }

 protected:
  KPCircleDistortView(plat::Rect frame, Keys keys);
  void didMake() override;
  void layoutSubviews() override;

 private:
  void setupGestureRecognizers();
  float property(const char* key) const;
  void setProperty(const char* key, double value);
  // Moves the centre by the difference of two points in layer fractions.
  void moveCentre(plat::Point from, plat::Point to);
  void resizeTowards(plat::Point touch);
  void publishChanging();

  Keys mKeys;
  plat::Point mLastTouchPoint;
  bool mTouchMovingInside = false;
  int mTouchCount = 0;
  int mNumMoves = 0;
  bool mZoomEnabled = false;
  plat::Point mLastPoint;
  std::shared_ptr<plat::ui::PinchGestureRecognizer> pinchRecognizer_;
  std::shared_ptr<plat::ui::PanGestureRecognizer> mPanRecognizer;
  float mLastScale = 1;
  plat::Point mLastTransPoint;
  std::weak_ptr<oZFeatureSettingsStore> mStore;
};
