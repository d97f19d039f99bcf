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
// The touch and gesture rules are those of every painter (see
// KPShapeSegmentPainter): a gesture in progress counts as a finger, a new
// shape shows after 13 moves, and a gesture that is cancelled or fails ends
// as an ended one does.

#include <cstdint>
#include <memory>

#include "shapes/KPShapePainter.h"

namespace plat::graphics {
class Image;
}

class KPShapeBoxPainter : public KPShapePainter {
 public:
  static constexpr int kNoHandle = 0;
  static constexpr int kBodyHandle = 1;
  static constexpr int kFillHandle = 2;
  static constexpr int kTopLeft = 3;
  static constexpr int kTopRight = 4;
  static constexpr int kBottomRight = 5;
  static constexpr int kBottomLeft = 6;
  static constexpr int kCreationMoves = 13;
  // A touch of a held shape with more moves than this is no tap.
  static constexpr int kTapMoves = 11;

  std::shared_ptr<KPShapeData> getCurrentShapeData() const override;
  void activate(const KPShapeData& data) override;
  void updateShapeData(const KPShapeData& data) override;
  // The angle back to 0 and the fill off; the shadow stays as it is.
  void resetAllParams() override;

  void move(plat::ui::PanGestureRecognizer& gesture) override;
  void scale(plat::ui::PinchGestureRecognizer& gesture) override;
  void rotate(plat::ui::RotationGestureRecognizer& gesture) override;
  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  bool touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

  void paramsChanging() override;
  void paramsChanged() override;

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
  int currentControlPoint() const { return currentControlPoint_; }
  long touchCount() const { return touchCount_; }
  bool newlyCreated() const { return newlyCreated_; }
  int moveCount() const { return mMoveCount; }
  plat::Point gestureCenter() const { return gestureCenter_; }

  // On-screen lengths of the current layer's top and right edges.
  struct Units {
    float top = 1;
    float side = 1;
  };
  static Units layerUnits();

 protected:
  virtual int32_t toolID() const = 0;
  // Whether a corner drag keeps the box square on screen.
  virtual bool keepsSquare() const = 0;
  // Whether the fill handle is shown and grabbed.
  virtual bool offersFillHandle() const { return true; }
  // Whether the rotation gesture turns the box now.
  virtual bool turnsByRotation() const = 0;
  // Called after a corner drag with the signed extents it gives, in view
  // points; stores them. The base keeps them signed.
  virtual void storeCornerDrag(plat::Point centerView, double width, double height);
  void setCurrentControlPoint(int handle) { currentControlPoint_ = handle; }
  // Unturned corners 3, 4 and 5 as view points: the box as drawn live.
  struct LiveBox {
    plat::Point p1;
    plat::Point p2;
  };
  LiveBox liveBox() const;

 private:
  void takeStyleFromStore(bool withShadow);
  void endGesture();
  int handleAtViewPoint(plat::Point point) const;
  plat::Point squaredTouch(plat::Point touch) const;
  plat::Point touchPoint(const plat::ui::TouchList& touches) const;
  plat::Point previousTouchPoint(const plat::ui::TouchList& touches) const;
  void setCenterView(plat::Point view);

  plat::Point center_;
  plat::Size size_;
  double angle_ = 0;
  int currentControlPoint_ = kNoHandle;
  plat::Point lastTransPoint_;
  double lastScale_ = 1;
  double lastRotation_ = 0;
  plat::Point gestureCenter_;
  long touchCount_ = 0;
  bool newlyCreated_ = false;
  int mMoveCount = 0;
};
