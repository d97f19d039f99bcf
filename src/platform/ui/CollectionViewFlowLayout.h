#pragma once

// Items flow in lines across the scrolling direction: left to right in rows
// that stack downwards (vertical scrolling) or top to bottom in columns that
// stack rightwards (horizontal scrolling). A line takes as many items as fit
// with the minimum spacing between them; the free space of every line but
// a section's last is shared out between its items so the line fills the
// width, and items are centred across their line. Each section has its own
// insets, an optional header before it and footer after it (as wide as the
// collection view for vertical scrolling, as tall for horizontal).
// Sizes come from the delegate when it is a CollectionViewDelegateFlowLayout
// that answers, else from the properties.

#include <vector>

#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/ViewTypes.h"

namespace plat::ui {

enum class ScrollDirection { Vertical, Horizontal };

class CollectionViewFlowLayout : public CollectionViewLayout {
 public:
  ScrollDirection scrollDirection() const { return direction_; }
  void setScrollDirection(ScrollDirection direction);
  Size itemSize() const { return itemSize_; }
  void setItemSize(Size size);
  double minimumLineSpacing() const { return lineSpacing_; }
  void setMinimumLineSpacing(double spacing);
  double minimumInteritemSpacing() const { return interitemSpacing_; }
  void setMinimumInteritemSpacing(double spacing);
  EdgeInsets sectionInset() const { return sectionInset_; }
  void setSectionInset(EdgeInsets inset);
  Size headerReferenceSize() const { return headerSize_; }
  void setHeaderReferenceSize(Size size);
  Size footerReferenceSize() const { return footerSize_; }
  void setFooterReferenceSize(Size size);

  void prepareLayout() override;
  Size collectionViewContentSize() const override { return contentSize_; }
  std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
      const Rect& rect) const override;
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
      const IndexPath& indexPath) const override;
  bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) const override;

 private:
  struct SectionMetrics;
  SectionMetrics metricsForSection(int64_t section) const;
  // Lays out one section from `start` along the scrolling axis; answers its end.
  double layoutSection(int64_t section, double start, double crossLength);

  ScrollDirection direction_ = ScrollDirection::Vertical;
  Size itemSize_{50, 50};
  double lineSpacing_ = 10;
  double interitemSpacing_ = 10;
  EdgeInsets sectionInset_;
  Size headerSize_;
  Size footerSize_;
  Size contentSize_;
  std::vector<CollectionViewLayoutAttributes> elements_;
  std::vector<std::vector<size_t>> itemsBySection_;
  double preparedCrossLength_ = -1;
};

}  // namespace plat::ui
