#pragma once

// A collection-view layout that packs items of equal width and varying
// height into columns, each item going to the column that is shortest at
// that moment (the lowest-numbered on a tie), so pictures of different
// shapes fill a grid without gaps. Only section 0 is laid out. Finished
// frames are grouped into bands of 5000 points so that a visible-area query
// scans only the bands near it. Every invalidation recomputes everything.
//
// Column edges and bottoms are kept in single precision, frames and heights
// in double; the padding surrounds every item and the grid's left, right
// and bottom edges (through the collection view's content inset).

#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/CollectionViewLayout.h"

class KPCustomLayoutDelegate;

class KPCustomCollectionViewLayout : public plat::ui::CollectionViewLayout {
 public:
  static constexpr double kBandHeight = 5000;
  // Where the columns start when a header is shown.
  static constexpr float kHeaderBottom = 88;
  static constexpr double kFooterHeight = 185;

  KPCustomCollectionViewLayout();

  double contentWidth() const;
  plat::Size collectionViewContentSize() const override;
  void prepareLayout() override;
  void recomputeLayout();
  std::vector<plat::ui::CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
      const plat::Rect& rect) const override;
  // The first and last band a query of `rect` scans; first > last when
  // there is none.
  std::pair<long, long> bandRangeForRect(const plat::Rect& rect) const;

  long numberOfColumns() const { return numberOfColumns_; }
  // Below 1 is refused (logged); the previous count stays.
  void setNumberOfColumns(long columns);
  double cellPadding() const { return cellPadding_; }
  void setCellPadding(double padding) { cellPadding_ = padding; }
  std::shared_ptr<KPCustomLayoutDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPCustomLayoutDelegate>& delegate) { delegate_ = delegate; }
  bool showHeader() const { return showHeader_; }
  void setShowHeader(bool show) { showHeader_ = show; }
  bool showFooter() const { return showFooter_; }
  void setShowFooter(bool show) { showFooter_ = show; }
  double contentHeight() const { return contentHeight_; }
  void setContentHeight(double height) { contentHeight_ = height; }
  const std::vector<std::vector<plat::ui::CollectionViewLayoutAttributes>>& bins() const { return mBins_; }

 private:
  void addHeader(std::vector<plat::ui::CollectionViewLayoutAttributes>& cache);
  void addFooter(std::vector<plat::ui::CollectionViewLayoutAttributes>& cache);
  void fillBands(const std::vector<plat::ui::CollectionViewLayoutAttributes>& cache);

  std::vector<std::vector<plat::ui::CollectionViewLayoutAttributes>> mBins_;
  bool showHeader_ = false;
  bool showFooter_ = false;
  long numberOfColumns_;
  double cellPadding_ = 8;
  std::weak_ptr<KPCustomLayoutDelegate> delegate_;
  double contentHeight_ = 0;
};
