/*
 * Stacks a cell's views with the backgrounds at the bottom and the content above them, whichever
 * is set first. Both state setters and both background setters end in showBackgrounds, so
 * visibility follows the current flags.
 */
#include "platform/ui/CollectionViewCell.h"

namespace plat::ui {

std::shared_ptr<View> CollectionViewCell::contentView() {
  if (!contentView_) {
    contentView_ = View::make<View>(bounds());
    contentView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addSubview(contentView_);
  }
  return contentView_;
}

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  if (backgroundView_) insertSubviewAtIndex(backgroundView_, 0);
  showBackgrounds();
  setNeedsLayout();
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  // Goes just above the plain background, at index 1, or at 0 without one; either way it stays
  // below the content view.
  if (selectedBackgroundView_) insertSubviewAtIndex(selectedBackgroundView_, backgroundView_ ? 1 : 0);
  showBackgrounds();
  setNeedsLayout();
}

void CollectionViewCell::setSelected(bool selected) {
  selected_ = selected;
  showBackgrounds();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  showBackgrounds();
}

void CollectionViewCell::prepareForReuse() {
  // Goes through the virtual setters, so a subclass's overrides also run here.
  setSelected(false);
  setHighlighted(false);
}

void CollectionViewCell::showBackgrounds() {
  // The plain background is never hidden; the selected one is drawn over it.
  if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
}

void CollectionViewCell::layoutSubviews() {
  for (const auto& view : {backgroundView_, selectedBackgroundView_}) {
    if (view) view->setFrame(bounds());
  }
}

}  // namespace plat::ui
