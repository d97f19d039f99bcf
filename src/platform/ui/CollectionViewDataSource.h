#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/IndexPath.h"

namespace plat::ui {

class CollectionView;
class CollectionReusableView;
class CollectionViewCell;

// What a collection view shows; the first two counts and the cells are required.
class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual int64_t numberOfSectionsInCollectionView(CollectionView&) { return 1; }
  virtual int64_t collectionViewNumberOfItemsInSection(CollectionView&, int64_t section) = 0;
  // Normally a cell from dequeueReusableCellWithReuseIdentifierForIndexPath.
  virtual std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(CollectionView&,
                                                                                   const IndexPath&) = 0;
  virtual std::shared_ptr<CollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
      CollectionView&, const std::string& /*kind*/, const IndexPath&) {
    return nullptr;
  }
  // Interactive reordering: which items may move, and the move to make in the data.
  virtual bool collectionViewCanMoveItemAtIndexPath(CollectionView&, const IndexPath&) { return false; }
  virtual void collectionViewMoveItemAtIndexPathToIndexPath(CollectionView&, const IndexPath& /*from*/,
                                                            const IndexPath& /*to*/) {}
};

}  // namespace plat::ui
