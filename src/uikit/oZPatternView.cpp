/*
 * Fills the view with a repeated tile, drawing nothing without one; it is marked non-opaque so
 * that what lies behind can show through.
 */
#include "uikit/oZPatternView.h"

#include "platform/graphics/GraphicsContext.h"

void oZPatternView::setPattern(std::optional<plat::graphics::Image> tile) {
  pattern_ = std::move(tile);
  setOpaque(false);
  setNeedsDisplay();
}

void oZPatternView::draw(plat::graphics::GraphicsContext& context) {
  if (!pattern_) return;
  // Restores the context's state on leaving, so the fill pattern doesn't reach later drawing.
  plat::graphics::GraphicsContext::StateSaver saver(context);
  context.setFillPattern(*pattern_);
  context.fillRect(bounds());
}
