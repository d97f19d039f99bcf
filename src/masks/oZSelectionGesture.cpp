/*
 * Formats a drag threshold as a percentage and strokes the ring of a running drag.
 */
#include "masks/oZSelectionGesture.h"

#include <fmt/format.h>

#include "core/oZSettings.h"
#include "platform/graphics/GraphicsContext.h"

std::string oZSelectionGesture::thresholdPercentage(int threshold) {
  // Relative to the largest drag threshold: 195 gives 50.00%, the minimum of 10 gives 2.56%.
  return fmt::format("{:2.2f}%", threshold * 100.0 / kLargestDragThreshold);
}

void oZSelectionGesture::drawRing(plat::graphics::GraphicsContext& context, plat::Point centre,
                                  double diameter) {
  const plat::Rect ring{centre.x - diameter / 2, centre.y - diameter / 2, diameter, diameter};
  plat::graphics::GraphicsContext::StateSaver saver(context);
  plat::graphics::Color scheme = oZSettings::getSettings().getSchemeColorPrimary();
  scheme.alpha = 0.4;
  context.setStrokeColor(scheme);
  context.setLineWidth(4);
  context.stroke(plat::graphics::Path::ellipseInRect(ring));
  // Stroked second along the same path, so the thin white line lies on the middle of the wide one.
  context.setStrokeColor({1, 1, 1, 0.5});
  context.setLineWidth(1);
  context.stroke(plat::graphics::Path::ellipseInRect(ring));
}
