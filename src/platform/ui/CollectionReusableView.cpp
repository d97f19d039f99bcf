/*
 * Puts a layout's attributes onto a view, with the transform cleared while the frame is set.
 */
#include "platform/ui/CollectionReusableView.h"

namespace plat::ui {

void CollectionReusableView::applyLayoutAttributes(const CollectionViewLayoutAttributes& attributes) {
  setTransform({});
  setFrame(attributes.frame);
  setTransform(attributes.transform);
  setAlpha(attributes.alpha);
  setHidden(attributes.hidden);
}

}  // namespace plat::ui
