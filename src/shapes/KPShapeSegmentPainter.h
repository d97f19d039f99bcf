#pragma once

// What the line and the arrow painters share: a shape of two end points in
// layer points, dragged out with one finger from its start, edited by its
// two round end handles, moved, scaled and turned about its midpoint with
// two-finger gestures, and committed by lifting a finger away from both
// ends. The subclasses give the tool ID, the default record, whether a
// cancel redisplays, and the head drawn at the end point. The touch and
// gesture rules are those of every painter (KPShapeTouchPainter).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "shapes/KPShapeTouchPainter.h"

namespace plat::graphics {
class Path;
}

class KPShapeSegmentPainter : public KPShapeTouchPainter {
 public:
  // Handles.
  static constexpr int kStartHandle = 1;
  static constexpr int kEndHandle = 2;

  std::shared_ptr<KPShapeData> getCurrentShapeData() const override;
  void updateShapeData(const KPShapeData& data) override;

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

  // --- properties
  plat::Point startPoint() const { return startPoint_; }
  void setStartPoint(plat::Point value) { startPoint_ = value; }
  plat::Point endPoint() const { return endPoint_; }
  void setEndPoint(plat::Point value) { endPoint_ = value; }

 protected:
  // The stroke of a stored record drawn into a bitmap of `size`.
  virtual Stroke strokeOfRecord(plat::Size size, const KPShapeData& data) const;
  // Adds the head's sub-paths at p2; none for a plain line.
  virtual void addHead(plat::graphics::Path&, const Stroke&) const {}
  // The shaft from p1 to p2; a straight line by default.
  virtual void addShaft(plat::graphics::Path& path, const Stroke& stroke) const;
  // The handle within reach of a touch of a held shape: the start before
  // the end.
  int handleAtViewPoint(plat::Point point) const override;
  // A new segment starts at the touch, its end under the finger.
  int startShapeAtViewPoint(plat::Point point) override;
  void dragHandle(int handle, const plat::ui::TouchList& touches) override;
  // A drag files the edit; a tap on an end keeps the shape; any other tap
  // accepts it.
  void liftFromShape(const plat::ui::TouchList& touches) override;
  // The gestures carry every point of gesturePoints(); scale and turn keep
  // the segment's midpoint, where the fingers are plays no part.
  void moveShapeInView(plat::Point delta) override;
  void scaleShapeInView(double factor) override;
  void turnShapeInView(double angle) override;
  // A one-finger drag of `handle` to a layer point.
  virtual void moveHandleTo(int handle, plat::Point layerPoint);
  // Every layer point that the two-finger gestures carry.
  virtual std::vector<plat::Point*> gesturePoints();

 private:
  void transformEndsAboutMidpoint(float scale, float angle);

  plat::Point startPoint_;
  plat::Point endPoint_;
};
