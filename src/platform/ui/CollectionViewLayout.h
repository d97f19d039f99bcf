#pragma once

// Decides where a collection view's elements go. The collection view calls
// prepareLayout before asking for anything after an invalidation (new data,
// a batch update, a size change the layout cares about), then the content
// size and the attributes of the elements in the visible rectangle.
// Subclasses that know an element's attributes directly may answer the
// single-element questions; by default they are found among the elements
// in the content's rectangle.

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewLayoutAttributes.h"

namespace plat::ui {

class CollectionView;

class CollectionViewLayout {
 public:
  CollectionViewLayout() = default;
  virtual ~CollectionViewLayout() = default;
  CollectionViewLayout(const CollectionViewLayout&) = delete;
  CollectionViewLayout& operator=(const CollectionViewLayout&) = delete;

  // The collection view using this layout (set by it; null while unused).
  CollectionView* collectionView() const { return collectionView_; }
  void setCollectionView(CollectionView* view) { collectionView_ = view; }

  virtual void prepareLayout() {}
  virtual Size collectionViewContentSize() const { return {}; }
  virtual std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
      const Rect& rect) const = 0;
  virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
      const IndexPath& indexPath) const;
  virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKindAtIndexPath(
      const std::string& kind, const IndexPath& indexPath) const;
  // Whether a change of the collection view's bounds needs a new layout
  // (sizes always do; this is about scrolling).
  virtual bool shouldInvalidateLayoutForBoundsChange(const Rect& /*newBounds*/) const { return false; }
  // Marks the layout for preparing again before the next use.
  void invalidateLayout();

  // Where an appearing element starts and a disappearing one ends in a
  // batch update's animation: its own place, faded out, by default.
  virtual CollectionViewLayoutAttributes initialLayoutAttributesForAppearingItem(
      const CollectionViewLayoutAttributes& final) const;
  virtual CollectionViewLayoutAttributes finalLayoutAttributesForDisappearingItem(
      const CollectionViewLayoutAttributes& initial) const;

 private:
  CollectionView* collectionView_ = nullptr;
};

}  // namespace plat::ui
