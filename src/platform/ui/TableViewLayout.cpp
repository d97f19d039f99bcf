/*
 * Works out the frame of each header and row of a table in advance, then answers layout queries
 * from those stored frames. prepareLayout has to run first, and again when rows or heights change,
 * because the queries read only what it stored. Rectangle queries scan the flat element list,
 * while index path queries go through a per-section table of positions in that list.
 */
#include "platform/ui/TableViewLayout.h"

#include "platform/ui/TableView.h"

namespace plat::ui {

void TableViewLayout::prepareLayout() {
  elements_.clear();
  rowsBySection_.clear();
  auto* table = dynamic_cast<TableView*>(collectionView());
  if (!table) {
    contentSize_ = {};
    return;
  }
  const double width = table->bounds().width();
  double y = 0;
  for (int64_t section = 0; section < table->numberOfSections(); ++section) {
    const double header = table->heightForHeaderInSection(section);
    if (header > 0) {
      elements_.push_back(CollectionViewLayoutAttributes::forSupplementaryView(
          kCollectionElementKindSectionHeader, {section, 0}, {0, y, width, header}));
      y += header;
    }
    // Added even for a section without rows, so that the outer index always equals the section
    // number.
    rowsBySection_.emplace_back();
    for (int64_t row = 0; row < table->numberOfRowsInSection(section); ++row) {
      const double height = table->heightForRowAtIndexPath({section, row});
      // Headers share the list, so a row's number is not its position: after one header, rows 0
      // and 1 sit at positions 1 and 2.
      rowsBySection_.back().push_back(elements_.size());
      elements_.push_back(CollectionViewLayoutAttributes::forCell({section, row}, {0, y, width, height}));
      y += height;
    }
  }
  contentSize_ = {width, y};
}

std::vector<CollectionViewLayoutAttributes> TableViewLayout::layoutAttributesForElementsInRect(
    const Rect& rect) const {
  std::vector<CollectionViewLayoutAttributes> found;
  for (const auto& element : elements_) {
    // Strict comparisons leave out elements that merely touch the edge: a row from 0 to 44 is not
    // found for a rectangle starting at 44.
    if (element.frame.maxY() > rect.minY() && element.frame.minY() < rect.maxY()) found.push_back(element);
  }
  return found;
}

std::optional<CollectionViewLayoutAttributes> TableViewLayout::layoutAttributesForItemAtIndexPath(
    const IndexPath& indexPath) const {
  if (indexPath.section < 0 || size_t(indexPath.section) >= rowsBySection_.size()) return std::nullopt;
  const auto& rows = rowsBySection_[size_t(indexPath.section)];
  if (indexPath.item < 0 || size_t(indexPath.item) >= rows.size()) return std::nullopt;
  return elements_[rows[size_t(indexPath.item)]];
}

bool TableViewLayout::shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) const {
  return newBounds.width() != contentSize_.width;
}

}  // namespace plat::ui
