/*
 * Default behaviour for layouts that only implement the rectangle query. Single-element questions
 * are answered by searching all elements within a very large rectangle, and appearing or
 * disappearing items fade without moving.
 */
#include "platform/ui/CollectionViewLayout.h"

#include "platform/ui/CollectionView.h"

namespace plat::ui {

namespace {

Rect everything(const CollectionViewLayout& layout) {
  const Size size = layout.collectionViewContentSize();
  // Elements may stick out of the content size; take generous margins.
  constexpr double kMargin = 1e6;
  // The margin is added twice to the size because the origin has moved back by one: for a width of
  // 320 the rectangle runs from -1e6 to 1e6 + 320.
  return {-kMargin, -kMargin, size.width + 2 * kMargin, size.height + 2 * kMargin};
}

}  // namespace

std::optional<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForItemAtIndexPath(
    const IndexPath& indexPath) const {
  // Builds the full element list on each call, so a layout with many items should override this.
  for (auto& attributes : layoutAttributesForElementsInRect(everything(*this))) {
    if (attributes.category == CollectionElementCategory::Cell && attributes.indexPath == indexPath)
      return attributes;
  }
  return std::nullopt;
}

std::optional<CollectionViewLayoutAttributes>
CollectionViewLayout::layoutAttributesForSupplementaryViewOfKindAtIndexPath(
    const std::string& kind, const IndexPath& indexPath) const {
  for (auto& attributes : layoutAttributesForElementsInRect(everything(*this))) {
    // The category is checked too, as a cell can have the same index path.
    if (attributes.category == CollectionElementCategory::SupplementaryView && attributes.kind == kind &&
        attributes.indexPath == indexPath) {
      return attributes;
    }
  }
  return std::nullopt;
}

void CollectionViewLayout::invalidateLayout() {
  // Does nothing while the layout is not attached to a collection view.
  if (collectionView_) collectionView_->layoutDidInvalidate();
}

CollectionViewLayoutAttributes CollectionViewLayout::initialLayoutAttributesForAppearingItem(
    const CollectionViewLayoutAttributes& final) const {
  CollectionViewLayoutAttributes initial = final;
  // The frame is left as it is; only the alpha differs.
  initial.alpha = 0;
  return initial;
}

CollectionViewLayoutAttributes CollectionViewLayout::finalLayoutAttributesForDisappearingItem(
    const CollectionViewLayoutAttributes& initial) const {
  CollectionViewLayoutAttributes final = initial;
  final.alpha = 0;
  return final;
}

}  // namespace plat::ui
