#pragma once

// What the line and the arrow painters share: a shape of two end points in
// layer points, dragged out with one finger from its start, edited by its
// two round end handles, moved, scaled and turned about its midpoint with
// two-finger gestures, and committed by lifting a finger away from both
// ends. The subclasses give the tool ID, the default record, whether a
// cancel redisplays, and the head drawn at the end point.
//
// The touch and gesture rules every painter keeps:
// - one-finger touches count in `touchCount`, and so does each gesture in
//   progress; while it exceeds 1 one-finger touches change nothing;
// - a new shape shows only after 13 moves of one finger (the painter then
//   floats it and reports shapeCreated); a touch with fewer moves makes
//   none;
// - a gesture that is cancelled or fails ends as an ended one does: it gives
//   back its count and files the change, so one-finger editing goes on.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "shapes/KPShapePainter.h"

namespace plat::graphics {
class Path;
}

class KPShapeSegmentPainter : public KPShapePainter {
 public:
  // Handles.
  static constexpr int kNoHandle = 0;
  static constexpr int kStartHandle = 1;
  static constexpr int kEndHandle = 2;
  // Moves of one finger before a new shape shows.
  static constexpr int kCreationMoves = 13;

  std::shared_ptr<KPShapeData> getCurrentShapeData() const override;
  void activate(const KPShapeData& data) override;
  void updateShapeData(const KPShapeData& data) override;

  void move(plat::ui::PanGestureRecognizer& gesture) override;
  void scale(plat::ui::PinchGestureRecognizer& gesture) override;
  void rotate(plat::ui::RotationGestureRecognizer& gesture) override;
  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  bool touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

  // Strictly between the ends and within 20 view points of the line at the
  // present zoom (in image pixels: 20 × the record's scale / zoom).
  bool isPointOnShapeWithShapeDataOfContext(plat::Point point, const KPShapeData& data,
                                            const plat::graphics::BitmapContext& context) const override;
  void drawOnContextOfSizeWithShapeData(plat::graphics::GraphicsContext& context, plat::Size size,
                                        const KPShapeData& data) override;
  void drawOnContextBlendInfoScale(plat::graphics::GraphicsContext& context, const oZBlendInfo& placement,
                                   float scale) override;

  // What one drawing of a segment takes; colours with their alpha applied.
  struct Stroke {
    double scale = 1;
    plat::Point p1;
    plat::Point p2;
    plat::graphics::Color color;
    double width = 0;
    Shadow shadow;
    double zoom = 1;
    bool onBuffer = false;
    plat::Size bitmapSize;                   // on a buffer
    std::optional<plat::Point> curveHandle;  // a third handle, drawn live
  };
  // The core drawing: the shaft (and head) with the shadow; live, the end
  // handles over it.
  void drawOnContextScaleP1P2(plat::graphics::GraphicsContext& context, const Stroke& stroke) const;

  void paramsChanging() override;
  void paramsChanged() override;

  // --- properties
  plat::Point startPoint() const { return startPoint_; }
  void setStartPoint(plat::Point value) { startPoint_ = value; }
  plat::Point endPoint() const { return endPoint_; }
  void setEndPoint(plat::Point value) { endPoint_ = value; }
  int currentControlPoint() const { return currentControlPoint_; }
  long touchCount() const { return touchCount_; }
  bool newlyCreated() const { return newlyCreated_; }
  int moveCount() const { return mMoveCount; }
  plat::Point gestureCenter() const { return gestureCenter_; }

 protected:
  virtual int32_t toolID() const = 0;
  virtual bool redisplaysOnCancel() const = 0;
  // Adds the head's sub-paths at p2; none for a plain line.
  virtual void addHead(plat::graphics::Path&, const Stroke&) const {}
  // The shaft from p1 to p2; a straight line by default.
  virtual void addShaft(plat::graphics::Path& path, const Stroke& stroke) const;
  // The handle within reach of a touch of a held shape, 0 for none: the
  // start before the end.
  virtual int handleNearViewPoint(plat::Point point) const;
  // A one-finger drag of `handle` to a layer point.
  virtual void moveHandleTo(int handle, plat::Point layerPoint);
  // Every layer point that the two-finger gestures carry.
  virtual std::vector<plat::Point*> gesturePoints();

 private:
  void takeStyleFromStore();
  // Ends of a gesture, whichever way it ended.
  void endGesture();
  void moveEndsInView(plat::Point delta);
  void transformEndsAboutMidpoint(float scale, float angle);
  plat::Point touchPoint(const plat::ui::TouchList& touches) const;

  plat::Point startPoint_;
  plat::Point endPoint_;
  int currentControlPoint_ = kNoHandle;
  plat::Point lastTransPoint_;
  double lastScale_ = 1;
  double lastRotation_ = 0;
  plat::Point gestureCenter_;
  long touchCount_ = 0;
  bool newlyCreated_ = false;
  int mMoveCount = 0;
};
