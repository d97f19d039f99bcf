#pragma once

#include "platform/ui/IndexPath.h"

namespace plat::ui {
class CollectionView;
}

// Gives the masonry layout each item's height, without padding, for the
// item's width.
class KPCustomLayoutDelegate {
 public:
  virtual ~KPCustomLayoutDelegate() = default;
  virtual double collectionViewHeightForItemAtWith(plat::ui::CollectionView& collectionView,
                                                   const plat::ui::IndexPath& indexPath, double width) = 0;
};
