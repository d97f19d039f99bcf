/*
 * Lets a collection view's delegate override the flow layout's properties item by item and section
 * by section. The layout finds it by a dynamic cast of the delegate and asks while preparing, so a
 * changed answer shows only after the layout is invalidated.
 */
#pragma once

#include <optional>

#include "platform/graphics/Geometry.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/ViewTypes.h"

namespace plat::ui {

class CollectionViewLayout;

// Per-item and per-section sizes for a flow layout; nothing means the
// layout's own property.
class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
 public:
  // Asked for every item of every section on each preparation, on screen or not, so keep it quick.
  virtual std::optional<Size> collectionViewLayoutSizeForItemAtIndexPath(CollectionView&,
                                                                         CollectionViewLayout&,
                                                                         const IndexPath&) {
    return std::nullopt;
  }
  virtual std::optional<EdgeInsets> collectionViewLayoutInsetForSectionAtIndex(CollectionView&,
                                                                               CollectionViewLayout&,
                                                                               int64_t) {
    return std::nullopt;
  }
  // The gap between two lines along the scrolling axis; none is added before the first line or
  // after the last.
  virtual std::optional<double> collectionViewLayoutMinimumLineSpacingForSectionAtIndex(CollectionView&,
                                                                                        CollectionViewLayout&,
                                                                                        int64_t) {
    return std::nullopt;
  }
  // A lower bound: it decides how many items fit, and lines before the last may spread wider.
  virtual std::optional<double> collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
      CollectionView&, CollectionViewLayout&, int64_t) {
    return std::nullopt;
  }
  // Only the length along the scrolling axis counts; an answer of zero removes the header, while
  // nullopt keeps the property's size.
  virtual std::optional<Size> collectionViewLayoutReferenceSizeForHeaderInSection(CollectionView&,
                                                                                  CollectionViewLayout&,
                                                                                  int64_t) {
    return std::nullopt;
  }
  virtual std::optional<Size> collectionViewLayoutReferenceSizeForFooterInSection(CollectionView&,
                                                                                  CollectionViewLayout&,
                                                                                  int64_t) {
    return std::nullopt;
  }
};

}  // namespace plat::ui
