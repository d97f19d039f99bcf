#pragma once

// The box shapes (tool IDs 3 to 6): type 0 draws the ellipse inscribed in
// the box, type 1 the box itself; with symmetry a corner drag keeps the box
// square on screen. Tool ID = 3 + 2 × type + (symmetry ? 0 : 1): 3 circle,
// 4 ellipse, 5 square, 6 rectangle. A circle never turns. The box keeps the
// sign of its extents when a corner is dragged past the opposite one; the
// drawing and the hit test are the same either way.

#include <cstdint>
#include <memory>

#include "shapes/KPShapeBoxPainter.h"

class KPShapeRectPainter : public KPShapeBoxPainter {
 public:
  static constexpr int32_t kFirstToolID = 3;
  static constexpr int32_t kLastToolID = 6;

  // A preview cell's record: 0.7 × 0.7 when symmetric, else 0.8 × 0.6.
  static std::shared_ptr<KPShapeData> getDefaultParamsToolIDIsSymmetric(int32_t toolID, bool symmetric);

  int type() const { return type_; }
  void setType(int value) { type_ = value; }
  // Type and symmetry of a tool ID, the box untouched.
  void setToolID(int32_t toolID);
  // A change squares the box on screen to its larger side, both ways.
  void setSymmetry(bool value) override;

  bool isPointOnShapeWithShapeDataOfContext(plat::Point point, const KPShapeData& data,
                                            const plat::graphics::BitmapContext& context) const override;
  void drawOnContextOfSizeWithShapeData(plat::graphics::GraphicsContext& context, plat::Size size,
                                        const KPShapeData& data) override;
  void drawOnContextBlendInfoScale(plat::graphics::GraphicsContext& context, const oZBlendInfo& placement,
                                   float scale) override;

  // What one drawing of a box takes; colours with their alpha applied.
  struct Box {
    double scale = 1;
    plat::Point p1;  // corners before the turn
    plat::Point p2;
    plat::graphics::Color color;
    double width = 0;
    double angle = 0;
    Shadow shadow;
    bool fill = false;
    double zoom = 1;
    bool onBuffer = false;
    plat::Size bitmapSize;  // on a buffer
  };
  void drawOnContextScaleP1P2(plat::graphics::GraphicsContext& context, const Box& box) const;
  // A disc of white 0.9 under a handle icon.
  static void drawCircleOnContextAtPointOfRadiusWithZoomScale(plat::graphics::GraphicsContext& context,
                                                              plat::Point point, float radius,
                                                              double zoomScale);

 protected:
  int32_t toolID() const override;
  bool keepsSquare() const override { return symmetry(); }
  bool turnsByRotation() const override;

 private:
  int type_ = 0;
};
