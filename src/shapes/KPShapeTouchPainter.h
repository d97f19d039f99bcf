#pragma once

// The touch and gesture rules every shape painter keeps, written once for
// the segment painters (line, arrows) and the box painters (box shapes and
// stock figures):
// - one-finger touches count in `touchCount`, and so does each gesture in
//   progress; while it exceeds 1 one-finger touches change nothing;
// - a touch of a held shape grabs the handle under it; a touch without a
//   shape starts one, which shows only after 13 moves of one finger (the
//   painter then floats it and reports shapeCreated); a touch with fewer
//   moves makes none, and a cancelled touch drops the new shape;
// - a lift off a held shape reports shapeCreated, then the subclass says
//   what the lift did (an edit, a tap, an accept);
// - the two-finger gestures move, scale and turn a held shape; a gesture
//   that is cancelled or fails ends as an ended one does: it gives back
//   its count and files the change, so one-finger editing goes on.
// The subclasses keep the geometry: what a grab, a drag and each gesture
// do to their points.

#include <cstdint>
#include <functional>
#include <memory>

#include "shapes/KPShapePainter.h"

class KPShapeTouchPainter : public KPShapePainter {
 public:
  static constexpr int kNoHandle = 0;
  // Moves of one finger before a new shape shows.
  static constexpr int kCreationMoves = 13;

  void activate(const KPShapeData& data) override;

  void move(plat::ui::PanGestureRecognizer& gesture) override;
  void scale(plat::ui::PinchGestureRecognizer& gesture) override;
  void rotate(plat::ui::RotationGestureRecognizer& gesture) override;
  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  bool touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

  // Both take the whole style from the store; a change to a held shape is
  // filed as a render change.
  void paramsChanging() override;
  void paramsChanged() override;

  // --- properties
  int currentControlPoint() const { return currentControlPoint_; }
  long touchCount() const { return touchCount_; }
  bool newlyCreated() const { return newlyCreated_; }
  int moveCount() const { return mMoveCount; }
  plat::Point gestureCenter() const { return gestureCenter_; }

 protected:
  virtual int32_t toolID() const = 0;
  // The handle within reach of a touch of a held shape; kNoHandle for none.
  virtual int handleAtViewPoint(plat::Point point) const = 0;
  // A touch without a shape starts one at a view point; returns the handle
  // the finger then drags.
  virtual int startShapeAtViewPoint(plat::Point point) = 0;
  // One move of one finger holding `handle` (counted already).
  virtual void dragHandle(int handle, const plat::ui::TouchList& touches) = 0;
  // A lift off a held shape, after shapeCreated is reported.
  virtual void liftFromShape(const plat::ui::TouchList& touches) = 0;
  // The two-finger gestures on a held shape, in view points.
  virtual void moveShapeInView(plat::Point delta) = 0;
  virtual void scaleShapeInView(double factor) = 0;
  virtual void turnShapeInView(double angle) = 0;
  // Whether the rotation gesture turns the shape now.
  virtual bool turnsByRotation() const { return shapeCreated(); }
  // Whether a cancelled new shape is drawn again as it goes.
  virtual bool redisplaysOnCancel() const { return true; }

  void setCurrentControlPoint(int handle) { currentControlPoint_ = handle; }
  plat::Point touchPoint(const plat::ui::TouchList& touches) const;
  // Stroke colour, width and opacity, and with `withShadow` the shadow.
  void takeStyleFromStore(bool withShadow);
  void tellTransformed() const;
  // The held shape is handed over as accepted and let go.
  void acceptShape();

 private:
  // Ends of a gesture, whichever way it ended.
  void endGesture();
  // A pinch or rotation step: `value` is the gesture's running scale or
  // angle, kept in `last`; it starts at `atBegin` and goes back to `atRest`
  // when the gesture ends. While `applies`, each step's change from the
  // last goes to `apply` and the shape is drawn again.
  struct GestureTrack {
    double value = 0;
    double atBegin = 0;
    double atRest = 0;
    double* last = nullptr;
    bool applies = false;
  };
  void followGesture(plat::ui::GestureRecognizer& gesture, GestureTrack track,
                     const std::function<void(double change)>& apply);

  int currentControlPoint_ = kNoHandle;
  plat::Point lastTransPoint_;
  double lastScale_ = 1;
  double lastRotation_ = 0;
  plat::Point gestureCenter_;
  long touchCount_ = 0;
  bool newlyCreated_ = false;
  int mMoveCount = 0;
};
