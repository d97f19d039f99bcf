/*
 * Keeps a private copy of one shape and, on each draw, moves the origin to a centred square in
 * which the shape's painter draws it.
 */
#include "shapes/KPShapePreview.h"

#include <algorithm>

#include "platform/graphics/GraphicsContext.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPShapePainter.h"

void KPShapePreview::drawWithShapeData(const KPShapeData& shape) {
  setBackgroundColor(plat::graphics::Color::clear());
  data_ = shape.duplicate();
  setNeedsDisplay();
}

plat::Rect KPShapePreview::drawingSquare(plat::Size bounds) {
  // Bounds of 100 × 60 give min(94, 54) = 54, placed at (23, 3).
  const double side = std::min(bounds.width - 2 * kInset, bounds.height - 2 * kInset);
  return {{bounds.width / 2 - side / 2, bounds.height / 2 - side / 2}, {side, side}};
}

void KPShapePreview::draw(plat::graphics::GraphicsContext& context) {
  if (!data_) return;
  context.clearRect({{0, 0}, bounds().size});
  const plat::Rect square = drawingSquare(bounds().size);
  // Bounds no larger than the two insets leave no room to draw in.
  if (square.size.width <= 0) return;
  plat::graphics::GraphicsContext::StateSaver saver(context);
  context.translateBy(square.origin.x, square.origin.y);
  KPShapePainter::applyShapeDataOnContextOfSize(*data_, context, square.size);
}
