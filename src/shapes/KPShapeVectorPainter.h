#pragma once

// The painter of the stock figures (tool IDs 7..60; vector type = tool ID
// - 7, figure "KPVectorShape<type + 1>", found by name). The figure draws
// in a 100 × 100 design box that this painter maps onto the shape's box; a
// corner drag keeps that box square on screen.
//
// Extents are kept positive: a corner dragged past the opposite one hands
// the finger the corner it now holds, so a committed figure is drawn the way
// up it was shown. A box of no extent draws no figure. A type that names no
// figure draws none; its box, handles and hit test still work.

#include <cstdint>
#include <memory>

#include "platform/foundation/Value.h"
#include "shapes/KPShapeBoxPainter.h"
#include "shapes/KPVectorPainter.h"

class KPShapeVectorPainter : public KPShapeBoxPainter {
 public:
  KPShapeVectorPainter() { setVectorType(7); }

  // A preview cell's record: centre (0.5, 0.5), size 0.9 × 0.9.
  static std::shared_ptr<KPShapeData> getDefaultParamsForVectorType(int32_t type);

  int32_t vectorType() const { return vectorType_; }
  // Makes a new figure object of that type (none when no figure has it).
  void setVectorType(int32_t type);
  const std::shared_ptr<KPVectorPainter>& vectorPainter() const { return vectorPainter_; }

  std::shared_ptr<KPShapeData> getCurrentShapeData() const override;
  void updateShapeData(const KPShapeData& data) override;

  // The whole box counts, left and top edges in, right and bottom out.
  bool isPointOnShapeWithShapeDataOfContext(plat::Point point, const KPShapeData& data,
                                            const plat::graphics::BitmapContext& context) const override;
  // The same box test on a parameter dictionary ("centerX", "centerY",
  // "sizeX", "sizeY", "angle", read in single precision).
  static bool isPointOnShapeWithParamsOfContext(plat::Point point, const plat::Value& params,
                                                const plat::graphics::BitmapContext& context);
  void drawOnContextOfSizeWithShapeData(plat::graphics::GraphicsContext& context, plat::Size size,
                                        const KPShapeData& data) override;
  void drawOnContextBlendInfoScale(plat::graphics::GraphicsContext& context, const oZBlendInfo& placement,
                                   float scale) override;

  // What one drawing of a figure takes; colours with their alpha applied.
  struct Figure {
    double scale = 1;
    plat::Point p1;  // corners before the turn
    plat::Point p2;
    plat::graphics::Color strokeColor;
    plat::graphics::Color fillColor;
    double width = 0;
    bool fill = false;
    double angle = 0;
    Shadow shadow;
    double zoom = 1;
    bool onBuffer = false;
    plat::Size bitmapSize;  // on a buffer
  };
  void drawOnContextScaleP1P2(plat::graphics::GraphicsContext& context, const Figure& figure) const;
  // A white disc drawn destination-atop: white only where nothing opaque is.
  static void drawCircleOnContextAtPointOfRadiusWithZoomScale(plat::graphics::GraphicsContext& context,
                                                              plat::Point point, float radius,
                                                              double zoomScale);

 protected:
  int32_t toolID() const override;
  bool keepsSquare() const override { return true; }
  bool offersFillHandle() const override { return vectorPainter_ && vectorPainter_->canFill(); }
  bool turnsByRotation() const override { return true; }
  void storeCornerDrag(plat::Point centerView, double width, double height) override;

 private:
  int32_t vectorType_ = 0;
  std::shared_ptr<KPVectorPainter> vectorPainter_;
};
