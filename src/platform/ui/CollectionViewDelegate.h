#pragma once

#include <memory>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollViewDelegate.h"

namespace plat::ui {

class CollectionView;
class CollectionViewCell;
class ContextMenuConfiguration;

// Every method is optional.
class CollectionViewDelegate : public ScrollViewDelegate {
 public:
  virtual bool collectionViewShouldHighlightItemAtIndexPath(CollectionView&, const IndexPath&) {
    return true;
  }
  virtual bool collectionViewShouldSelectItemAtIndexPath(CollectionView&, const IndexPath&) { return true; }
  virtual bool collectionViewShouldDeselectItemAtIndexPath(CollectionView&, const IndexPath&) { return true; }
  virtual void collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath&) {}
  virtual void collectionViewDidDeselectItemAtIndexPath(CollectionView&, const IndexPath&) {}
  virtual void collectionViewWillDisplayCellForItemAtIndexPath(CollectionView&, CollectionViewCell&,
                                                               const IndexPath&) {}
  virtual void collectionViewDidEndDisplayingCellForItemAtIndexPath(CollectionView&, CollectionViewCell&,
                                                                    const IndexPath&) {}
  // Where an item being dragged would land; the proposed place by default.
  virtual IndexPath collectionViewTargetIndexPathForMoveFromItemAtIndexPathToProposedIndexPath(
      CollectionView&, const IndexPath& /*original*/, const IndexPath& proposed) {
    return proposed;
  }
  // The menu for a long press on an item; none means no menu.
  virtual std::shared_ptr<ContextMenuConfiguration>
  collectionViewContextMenuConfigurationForItemAtIndexPathPoint(CollectionView&, const IndexPath&, Point) {
    return nullptr;
  }
};

}  // namespace plat::ui
