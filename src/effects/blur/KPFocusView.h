#pragma once

// Focus's canvas view: the focus shape over the canvas, its centre a knob.
// Lines (a band's centre and edges) or circles show the inner and outer
// distances, turned with the shape. One finger, by where it lands: beyond
// the outer distance drags it (for the single band, the inner one), between
// the two drags the inner one, within 50 points of the centre moves the
// shape, within 20 points of its centre line turns it, elsewhere moves it. A
// pinch scales both distances, a rotation turns the shape, a two-finger pan
// moves it. A tap (all fingers lifted after at most 7 moves) toggles zoom
// mode, in which nothing is drawn or edited and the canvas under the view
// pans and zooms. Each change is kept in the store, so a relayout (whose
// empty dictionary makes the pass read the store) keeps the shape the view
// shows; releasing the view resets the store's group.

#include <memory>
#include <string>
#include <vector>

#include "effects/blur/KPCanvasHandleView.h"
#include "features/KPToolView.h"

class KPFocusView : public KPCanvasHandleView<KPToolView> {
 public:
  enum Action : int { kNone = 0, kMoveCentre = 1, kDragInner = 2, kDragOuter = 3, kRotate = 4 };
  static constexpr double kKnobRadius = 8;
  static constexpr double kCentreGrab = 50;
  static constexpr double kLineGrab = 20;
  static constexpr float kLinearBand = 0.2f;

  // The store keys of the effect the view shapes.
  struct Keys {
    const char* centerX;
    const char* centerY;
    const char* angle;
    const char* outerRadius;
    const char* innerRadius;
    const char* isForeground;
    const char* shapeType;
    const char* aspect;
    // The effect's other values, published as the store holds them.
    std::vector<const char*> others;
    // Returns the effect's store group to its defaults.
    void (*resetStore)();
  };
  static Keys focusKeys();

  ~KPFocusView() override;

  plat::Point centerPoint() const { return mCenterPoint; }
  float innerRadius() const { return mInnerRadius; }
  float outerRadius() const { return mOuterRadius; }
  float rotationAngle() const { return mRotationAngle; }
  int actionType() const { return mActionType; }
  int shapeType() const;
  // The centre in view coordinates.
  plat::Point centreInView() const;
  // The view point of layer point (centreX + dx, centreY - distance), turned
  // about the centre with the shape: where a line at `distance` is drawn.
  plat::Point shapePointInView(double dx, double distance) const;

  int getActionAtPoint(plat::Point point) const;
  void publishParams() override;
  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  explicit KPFocusView(plat::Rect frame);
  KPFocusView(plat::Rect frame, Keys keys);
  void touchBegan(plat::Point point) override;
  void touchMoved(plat::Point from, plat::Point to) override;
  void touchesFinished(bool cancelled) override;
  void scaleBy(float factor) override;
  void rotateFromTo(float from, float to) override;
  void moveFromTo(plat::Point from, plat::Point to) override;

 private:
  // The layer point of a view point; the view point itself without a layer.
  plat::Point layerPoint(plat::Point view) const;
  // The distance of `point` (view) from the centre as action 2 and 3 read it.
  double dragDistance(plat::Point point) const;
  void dragDistances(plat::Point from, plat::Point to);
  void setCentreFromView(plat::Point centre);
  // Writes the shape's centre, distances and angle into the store.
  void storeShape();

  Keys keys_;
  plat::Point mCenterPoint;
  float mInnerRadius = 0;
  float mOuterRadius = 0;
  int mActionType = kNone;
  float mRotationAngle = 0;
};
