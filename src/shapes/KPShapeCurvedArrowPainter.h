#pragma once

// The curved arrow (tool ID 2): the arc of the circle through its start, its
// end and a curve handle, with the straight arrow's head at the end. Three
// points nearly on one line, or a handle on an end point, make a straight
// arrow. The handle travels in the record's centre field. A new arrow bows
// by a tenth of the layer's width and height off its chord's midpoint,
// towards smaller x and y, until its handle is dragged.

#include <cstdint>
#include <memory>
#include <optional>

#include "shapes/KPArc.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPShapeSegmentPainter.h"

class KPShapeCurvedArrowPainter : public KPShapeSegmentPainter {
 public:
  static constexpr int32_t kToolID = 2;
  static constexpr int kCurveHandle = 3;

  // The shape grid's sample: (0.9, 0.9) to (0.1, 0.1) through (0.5, 0.4),
  // scale 0.3, width 3.
  static std::shared_ptr<KPShapeData> getDefaultParamsToolID(int32_t toolID);
  // The circle through the three points; none when they are (nearly) on
  // one line or the handle lies on an end.
  static std::optional<KPArc> getArcDataForPoint1Point2Center(plat::Point p1, plat::Point p2, plat::Point q);
  // Within 50 × scale of the circle.
  static bool isPointOnRadiusAScale(plat::Point point, const KPArc& arc, double scale);
  // Whether the direction of the point lies strictly inside the shorter of
  // the two angular spans between the ends, in whole degrees.
  static bool isPointInBetweenPointsA(plat::Point point, const KPArc& arc);
  static bool isPointOnArcA(plat::Point point, const KPArc& arc);

  std::shared_ptr<KPShapeData> getCurrentShapeData() const override;
  // A new arrow starts with its handle on its start.
  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void updateShapeData(const KPShapeData& data) override;
  bool isPointOnShapeWithShapeDataOfContext(plat::Point point, const KPShapeData& data,
                                            const plat::graphics::BitmapContext& context) const override;
  void drawOnContextBlendInfoScale(plat::graphics::GraphicsContext& context, const oZBlendInfo& placement,
                                   float scale) override;

  plat::Point midPoint() const { return midPoint_; }
  void setMidPoint(plat::Point value) { midPoint_ = value; }

 protected:
  Stroke strokeOfRecord(plat::Size size, const KPShapeData& data) const override;
  int32_t toolID() const override { return kToolID; }
  void addShaft(plat::graphics::Path& path, const Stroke& stroke) const override;
  void addHead(plat::graphics::Path& path, const Stroke& stroke) const override;
  int handleAtViewPoint(plat::Point point) const override;
  void moveHandleTo(int handle, plat::Point layerPoint) override;
  std::vector<plat::Point*> gesturePoints() override;

 private:
  plat::Point midPoint_;
};
