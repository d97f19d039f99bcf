/*
 * Passes each draw on to the crop view at zoom 1, and draws nothing once that view is gone.
 */
#include "transform/oZCropDrawView.h"

#include "transform/oZCropView.h"

oZCropDrawView::oZCropDrawView(plat::Rect frame) : View(frame) {
  setUserInteractionEnabled(false);
  setOpaque(false);
  setBackgroundColor(plat::graphics::Color::clear());
}

void oZCropDrawView::draw(plat::graphics::GraphicsContext& context) {
  if (auto view = cropView()) view->drawOnContextWithZoomScale(context, 1);
}
