#pragma once

// Rows stacked down the full width of a table, each section after its
// header; heights from the table's delegate or its own defaults.

#include <vector>

#include "platform/ui/CollectionViewLayout.h"

namespace plat::ui {

class TableView;

class TableViewLayout : public CollectionViewLayout {
 public:
  void prepareLayout() override;
  Size collectionViewContentSize() const override { return contentSize_; }
  std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
      const Rect& rect) const override;
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
      const IndexPath& indexPath) const override;
  bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) const override;

 private:
  std::vector<CollectionViewLayoutAttributes> elements_;
  std::vector<std::vector<size_t>> rowsBySection_;
  Size contentSize_;
};

}  // namespace plat::ui
