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

#include "effects/blur/KPCanvasHandleView.h"
#include "features/KPToolView.h"

class oZFeatureSettingsStore;

class KPCircleDistortView : public KPCanvasHandleView<KPToolView> {
 public:
  using Reset = void (oZFeatureSettingsStore::*)();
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

  void publishParams() override;
  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  KPCircleDistortView(plat::Rect frame, Keys keys);
  void layoutSubviews() override;
  void touchBegan(plat::Point point) override;
  void touchMoved(plat::Point from, plat::Point to) override;
  void touchesFinished(bool cancelled) override;
  void scaleBy(float factor) override;
  void moveFromTo(plat::Point from, plat::Point to) override;

 private:
  float property(const char* key) const;
  void setProperty(const char* key, double value);
  // Moves the centre by the difference of two points in layer fractions.
  void moveCentre(plat::Point from, plat::Point to);
  void resizeTowards(plat::Point touch);

  Keys mKeys;
  plat::Point mLastTouchPoint;
  bool mTouchMovingInside = false;
  std::weak_ptr<oZFeatureSettingsStore> mStore;
};
