/*
 * Turns the item heights a delegate supplies into a column grid and answers which frames touch a
 * rectangle. prepareLayout rebuilds the whole result: header, cells and footer go into one flat
 * list in that order, each raising contentHeight_ as needed, and fillBands then splits the list
 * into mBins_. Queries only read mBins_, so a change of columns, padding or header shows after the
 * next recompute, not before.
 */
#include "uikit/KPCustomCollectionViewLayout.h"

#include <algorithm>
#include <cmath>

#include "core/oZCommon.h"
#include "platform/foundation/Log.h"
#include "platform/ui/CollectionView.h"
#include "uikit/KPCustomLayoutDelegate.h"

using plat::Rect;
using plat::ui::CollectionViewLayoutAttributes;
using plat::ui::IndexPath;

namespace {
// Frames that only share an edge, such as 0..100 and 100..200, do not overlap.
bool overlaps(const Rect& a, const Rect& b) {
  return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}
}  // namespace

KPCustomCollectionViewLayout::KPCustomCollectionViewLayout()
    : numberOfColumns_(oZCommon::isInterfaceiPhone() ? 2 : 3) {}

void KPCustomCollectionViewLayout::setNumberOfColumns(long columns) {
  // recomputeLayout divides by the count and reads bottom[0], so at least one column must exist.
  if (columns < 1) {
    plat::logWarning("KPCustomCollectionViewLayout: {} columns refused; keeping {}", columns,
                     numberOfColumns_);
    return;
  }
  numberOfColumns_ = columns;
}

double KPCustomCollectionViewLayout::contentWidth() const {
  const auto* view = collectionView();
  if (!view) return 0;
  const auto inset = view->contentInset();
  return view->bounds().width() - (inset.left + inset.right);
}

plat::Size KPCustomCollectionViewLayout::collectionViewContentSize() const {
  return {contentWidth(), contentHeight_};
}

void KPCustomCollectionViewLayout::prepareLayout() {
  recomputeLayout();
}

void KPCustomCollectionViewLayout::addHeader(std::vector<CollectionViewLayoutAttributes>& cache) {
  const double p = cellPadding_;
  // With padding 8 the header spans y 8 to 88. The first cells then start at 96, because their
  // slots begin at 88 and add padding.
  cache.push_back(CollectionViewLayoutAttributes::forSupplementaryView(
      plat::ui::kCollectionElementKindSectionHeader, IndexPath::forItemInSection(0, 0),
      Rect{p, p, contentWidth() - 2 * p, double(kHeaderBottom) - p}));
  contentHeight_ = double(kHeaderBottom);
}

void KPCustomCollectionViewLayout::addFooter(std::vector<CollectionViewLayoutAttributes>& cache) {
  const double p = cellPadding_;
  const Rect frame{p, contentHeight_ + p, contentWidth() - 2 * p, kFooterHeight};
  cache.push_back(CollectionViewLayoutAttributes::forSupplementaryView(
      plat::ui::kCollectionElementKindSectionFooter, IndexPath::forItemInSection(1, 0), frame));
  // With padding 8 the footer adds 8 + 185 + 8 = 201 points below the tallest column, so the cells
  // must be placed first.
  contentHeight_ = frame.maxY() + p;
}

// Each entry goes into the newest band, in list order. With bottoms 4900, 5100 and 4950 the second
// opens band 1 and the third stays there although it ends above 5000; the extra bands in
// bandRangeForRect still find it.
void KPCustomCollectionViewLayout::fillBands(const std::vector<CollectionViewLayoutAttributes>& cache) {
  double threshold = 0;
  for (const auto& entry : cache) {
    if (entry.frame.maxY() > threshold) {
      threshold += kBandHeight;
      mBins_.emplace_back();
    }
    // An empty frame at the very top comes before any band opened.
    if (mBins_.empty()) mBins_.emplace_back();
    mBins_.back().push_back(entry);
  }
}

void KPCustomCollectionViewLayout::recomputeLayout() {
  mBins_.clear();
  contentHeight_ = 0;
  auto* view = collectionView();
  if (!view) return;
  const double p = cellPadding_;
  // Must come before contentWidth(), which subtracts this inset. A view 390 wide with padding 8
  // leaves 374, so two columns are 187 wide and their items 171.
  view->setContentInset({0, p, p, p});

  const double columnWidth = contentWidth() / double(numberOfColumns_);
  std::vector<float> left(static_cast<size_t>(numberOfColumns_));
  for (long j = 0; j < numberOfColumns_; ++j) left[size_t(j)] = float(columnWidth * double(j));
  std::vector<float> bottom(size_t(numberOfColumns_), showHeader_ ? kHeaderBottom : 0.0f);

  std::vector<CollectionViewLayoutAttributes> cache;
  if (showHeader_) addHeader(cache);
  const auto host = delegate();
  const int64_t count = view->numberOfItemsInSection(0);
  if (count > 0 && !host)
    plat::logWarning("KPCustomCollectionViewLayout: {} items and no delegate to size them", count);
  for (int64_t i = 0; host && i < count; ++i) {
    const auto path = IndexPath::forItemInSection(i, 0);
    const double height = host->collectionViewHeightForItemAtWith(*view, path, columnWidth - 2 * p);
    size_t column = 0;
    for (size_t j = 1; j < bottom.size(); ++j) {
      // Strict comparison keeps the lower column on a tie. With padding 8 and heights 100, 50 and
      // 70, the slots end at 116 and 66, and the third item goes to column 1, ending at 152.
      if (bottom[j] < bottom[column]) column = j;
    }
    const Rect slot{double(left[column]), double(bottom[column]), columnWidth, height + 2 * p};
    const Rect frame{slot.x() + p, slot.y() + p, columnWidth - 2 * p, height};
    cache.push_back(CollectionViewLayoutAttributes::forCell(path, frame));
    contentHeight_ = std::max(contentHeight_, slot.maxY());
    bottom[column] += float(height + 2 * p);
  }
  if (showFooter_) addFooter(cache);
  fillBands(cache);
}

std::pair<long, long> KPCustomCollectionViewLayout::bandRangeForRect(const Rect& rect) const {
  // A rect from 6000 to 7000 gives first 1 and last 2, widened to bands 0 to 2 and cut to the
  // bands that exist. With no bands the result is {0, -1} and the caller's loop does not run.
  const long first = long(rect.minY()) / long(kBandHeight);
  const long last = long(rect.maxY()) / long(kBandHeight) + 1;
  return {std::max(first - 1, 0L), std::min(long(mBins_.size()) - 1, last)};
}

std::vector<CollectionViewLayoutAttributes> KPCustomCollectionViewLayout::layoutAttributesForElementsInRect(
    const Rect& rect) const {
  std::vector<CollectionViewLayoutAttributes> found;
  const auto [first, last] = bandRangeForRect(rect);
  for (long band = first; band <= last; ++band) {
    for (const auto& entry : mBins_[size_t(band)]) {
      if (overlaps(entry.frame, rect)) found.push_back(entry);
    }
  }
  return found;
}
