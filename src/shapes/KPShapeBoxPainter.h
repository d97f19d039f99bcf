#pragma once

// What the box painters share (the ellipse and rectangle painter and the
// stock-figure painter): a shape held as a centre, a size (fractions of the
// current layer's width and height) and an angle about its centre, dragged
// out from its top-left corner, resized by its four corner handles, moved by
// its body, its fill toggled by a fill handle, and moved, scaled and turned
// with two-finger gestures. The subclasses draw it, test hits on committed
// records, and say whether a corner drag keeps the box square, whether the
// fill handle is offered and when the rotation gesture turns it.
//
// Handles: 0 none, 1 body, 2 fill handle (a quarter of the box's height
// above its centre), 3 top-left, 4 top-right, 5 bottom-right, 6 bottom-left
// corner, named in the box's own frame before its turn.
//
// The touch and gesture rules are those of every painter
// (KPShapeTouchPainter).

#include <cstdint>
#include <memory>

#include "shapes/KPShapeTouchPainter.h"

namespace plat::graphics {
class Image;
}

class KPShapeBoxPainter : public KPShapeTouchPainter {
 public:
  static constexpr int kBodyHandle = 1;
  static constexpr int kFillHandle = 2;
  static constexpr int kTopLeft = 3;
  static constexpr int kTopRight = 4;
  static constexpr int kBottomRight = 5;
  static constexpr int kBottomLeft = 6;
  // A touch of a held shape with more moves than this is no tap.
  static constexpr int kTapMoves = 11;

  std::shared_ptr<KPShapeData> getCurrentShapeData() const override;
  void updateShapeData(const KPShapeData& data) override;
  // The angle back to 0 and the fill off; the shadow stays as it is.
  void resetAllParams() override;

  // The view point of a handle of the painter's own box, turned by its
  // angle or not.
  plat::Point getViewPointAtRotated(int handle, bool rotated) const;
  static plat::Point getViewPointAtRotatedForCenterSizeAngle(int handle, bool rotated, plat::Point center,
                                                             plat::Size size, double angle);
  // Inside the ellipse of radii `radius` about `center`, turned by `angle`.
  static bool isPointInRectRadiusAngle(plat::Point point, plat::Point center, plat::Size radius,
                                       double angle);

  // The handle icons, over (or under) a white disc of `radius` about `point`.
  static void drawBitmapOnContaxtAtPointOfRadiusWithAngle(const plat::graphics::Image& image,
                                                          plat::graphics::GraphicsContext& context,
                                                          plat::Point point, float radius, float angle);
  // A handle icon of the primary scheme colour, tinted once per process.
  static const plat::graphics::Image& tintedHandleImage(const char* name);

  // --- properties
  plat::Point center() const { return center_; }
  void setCenter(plat::Point value) { center_ = value; }
  plat::Size size() const { return size_; }
  void setSize(plat::Size value) { size_ = value; }
  double angle() const { return angle_; }
  void setAngle(double value) { angle_ = value; }

  // On-screen lengths of the current layer's top and right edges.
  struct Units {
    float top = 1;
    float side = 1;
  };
  static Units layerUnits();

 protected:
  // Whether a corner drag keeps the box square on screen.
  virtual bool keepsSquare() const = 0;
  // Whether the fill handle is shown and grabbed.
  virtual bool offersFillHandle() const { return true; }
  // The subclasses say when the rotation gesture turns the box
  // (turnsByRotation).
  // Called after a corner drag with the signed extents it gives, in view
  // points; stores them. The base keeps them signed.
  virtual void storeCornerDrag(plat::Point centerView, double width, double height);
  // Unturned corners 3, 4 and 5 as view points: the box as drawn live.
  struct LiveBox {
    plat::Point p1;
    plat::Point p2;
  };
  LiveBox liveBox() const;

  // The gestures move the box, and scale and turn it about the fingers'
  // centre.
  void moveShapeInView(plat::Point delta) override;
  void scaleShapeInView(double factor) override;
  void turnShapeInView(double angle) override;
  // A corner first, then the fill handle, then the body.
  int handleAtViewPoint(plat::Point point) const override;
  // A new box starts as a point at the touch, unturned on screen, its
  // bottom-right corner under the finger.
  int startShapeAtViewPoint(plat::Point point) override;
  // A corner drag resizes (squared where the box keeps square), a body
  // drag moves.
  void dragHandle(int handle, const plat::ui::TouchList& touches) override;
  // A drag of a corner or the body files the edit; a tap on the fill
  // handle toggles the fill; a tap elsewhere accepts the box.
  void liftFromShape(const plat::ui::TouchList& touches) override;

 private:
  plat::Point squaredTouch(plat::Point touch) const;
  plat::Point previousTouchPoint(const plat::ui::TouchList& touches) const;
  void setCenterView(plat::Point view);

  plat::Point center_;
  plat::Size size_;
  double angle_ = 0;
};
