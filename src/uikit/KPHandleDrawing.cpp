/*
 * Draws a round handle in three passes: erase the disc, stroke the rim, fill the inside.
 */
#include "uikit/KPHandleDrawing.h"

#include "core/oZSettings.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"

namespace handledrawing {

void drawFilledHandle(plat::graphics::GraphicsContext& context, plat::Point at, double radius) {
  using plat::graphics::Color;
  // Restores the caller's blend mode, colours and line width on return.
  plat::graphics::GraphicsContext::StateSaver saver(context);
  const plat::Rect circle{at.x - radius, at.y - radius, 2 * radius, 2 * radius};
  // The fill below is translucent, so without this erasing pass the canvas content would show
  // through it.
  context.setBlendMode(plat::graphics::BlendMode::Clear);
  context.fillEllipseInRect(circle);
  context.setBlendMode(plat::graphics::BlendMode::Normal);
  context.setStrokeColor(Color::white(0.6));
  context.setLineWidth(1);
  context.stroke(plat::graphics::Path::ellipseInRect(circle));
  context.setFillColor(oZSettings::getSettings().getSchemeColorPrimary().withAlpha(0.8));
  // The rim is centred on the circle and covers half a unit on each side. With radius 10 it spans
  // 9.5 to 10.5, and this fill, 19 wide, ends at its inner edge.
  context.fillEllipseInRect(
      {circle.origin.x + 0.5, circle.origin.y + 0.5, circle.size.width - 1, circle.size.height - 1});
}

}  // namespace handledrawing
