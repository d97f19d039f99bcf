/*
 * Computes the frames of all headers, items and footers up front and then answers queries from
 * that stored result. prepareLayout runs layoutSection for each section in turn, passing the end
 * of one as the start of the next, and each section takes its metrics from the delegate or the
 * properties. The work is done in main (scrolling) and cross coordinates, which are turned into x
 * and y only when a frame is made. Property setters just invalidate, so the stored frames stay as
 * they were until the next prepareLayout.
 */
#include "platform/ui/CollectionViewFlowLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDelegateFlowLayout.h"

namespace plat::ui {

namespace {

// Absorbs floating-point rounding, so items whose widths add up to exactly the line's length are
// not pushed to the next line.
constexpr double kFitTolerance = 1e-6;

// The comparisons are strict, so rectangles that only share an edge do not intersect.
bool intersects(const Rect& a, const Rect& b) {
  return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

}  // namespace

// The values in force for one section, after the delegate's answers have replaced the properties.
struct CollectionViewFlowLayout::SectionMetrics {
  EdgeInsets inset;
  double lineSpacing;
  double interitemSpacing;
  Size header;
  Size footer;
};

void CollectionViewFlowLayout::setScrollDirection(ScrollDirection direction) {
  direction_ = direction;
  invalidateLayout();
}

void CollectionViewFlowLayout::setItemSize(Size size) {
  itemSize_ = size;
  invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumLineSpacing(double spacing) {
  lineSpacing_ = spacing;
  invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumInteritemSpacing(double spacing) {
  interitemSpacing_ = spacing;
  invalidateLayout();
}

void CollectionViewFlowLayout::setSectionInset(EdgeInsets inset) {
  sectionInset_ = inset;
  invalidateLayout();
}

void CollectionViewFlowLayout::setHeaderReferenceSize(Size size) {
  headerSize_ = size;
  invalidateLayout();
}

void CollectionViewFlowLayout::setFooterReferenceSize(Size size) {
  footerSize_ = size;
  invalidateLayout();
}

CollectionViewFlowLayout::SectionMetrics CollectionViewFlowLayout::metricsForSection(int64_t section) const {
  SectionMetrics metrics{sectionInset_, lineSpacing_, interitemSpacing_, headerSize_, footerSize_};
  CollectionView* view = collectionView();
  // The cast gives null for no delegate or one of another type, and the properties then stand for
  // the whole section.
  auto flow = view ? std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(view->delegate()) : nullptr;
  if (!flow) return metrics;
  // The delegate's methods take a non-const layout, but this method is const.
  auto& self = const_cast<CollectionViewFlowLayout&>(*this);
  metrics.inset =
      flow->collectionViewLayoutInsetForSectionAtIndex(*view, self, section).value_or(metrics.inset);
  metrics.lineSpacing = flow->collectionViewLayoutMinimumLineSpacingForSectionAtIndex(*view, self, section)
                            .value_or(metrics.lineSpacing);
  metrics.interitemSpacing =
      flow->collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(*view, self, section)
          .value_or(metrics.interitemSpacing);
  metrics.header = flow->collectionViewLayoutReferenceSizeForHeaderInSection(*view, self, section)
                       .value_or(metrics.header);
  metrics.footer = flow->collectionViewLayoutReferenceSizeForFooterInSection(*view, self, section)
                       .value_or(metrics.footer);
  return metrics;
}

void CollectionViewFlowLayout::prepareLayout() {
  elements_.clear();
  // Holds indexes into elements_, so the two must be cleared and refilled together.
  itemsBySection_.clear();
  CollectionView* view = collectionView();
  if (!view) {
    contentSize_ = {};
    return;
  }
  const bool vertical = direction_ == ScrollDirection::Vertical;
  const EdgeInsets inset = view->contentInset();
  const Size size = view->bounds().size;
  // Clamped at zero, because insets wider than the view would give a negative length.
  const double crossLength = std::max(
      0.0, vertical ? size.width - inset.left - inset.right : size.height - inset.top - inset.bottom);
  // Kept so that shouldInvalidateLayoutForBoundsChange can tell whether the lines would still
  // break at the same length.
  preparedCrossLength_ = crossLength;
  double main = 0;
  for (int64_t section = 0; section < view->numberOfSections(); ++section) {
    main = layoutSection(section, main, crossLength);
  }
  contentSize_ = vertical ? Size{crossLength, main} : Size{main, crossLength};
}

// Places the header, the lines of items and the footer in that order, moving a position along the
// main axis. An empty section still takes up its header, both main-axis insets and its footer.
double CollectionViewFlowLayout::layoutSection(int64_t section, double start, double crossLength) {
  CollectionView& view = *collectionView();
  const bool vertical = direction_ == ScrollDirection::Vertical;
  const SectionMetrics metrics = metricsForSection(section);
  // Main is the scrolling axis, cross the other one.
  auto place = [vertical](double mainPos, double crossPos, double mainLength, double crossSize) {
    return vertical ? Rect{crossPos, mainPos, crossSize, mainLength}
                    : Rect{mainPos, crossPos, mainLength, crossSize};
  };
  const double headerMain = vertical ? metrics.header.height : metrics.header.width;
  if (headerMain > 0) {
    // The header spans the full cross length and starts before the section's inset, which applies
    // to the items only.
    elements_.push_back(CollectionViewLayoutAttributes::forSupplementaryView(
        kCollectionElementKindSectionHeader, {section, 0}, place(start, 0, headerMain, crossLength)));
    start += headerMain;
  }
  const double leadMain = vertical ? metrics.inset.top : metrics.inset.left;
  const double trailMain = vertical ? metrics.inset.bottom : metrics.inset.right;
  const double leadCross = vertical ? metrics.inset.left : metrics.inset.top;
  const double trailCross = vertical ? metrics.inset.right : metrics.inset.bottom;
  const double available = std::max(0.0, crossLength - leadCross - trailCross);

  auto flow = std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(view.delegate());
  const int64_t count = view.numberOfItemsInSection(section);
  // All sizes are fetched once before lines are broken, since each is read several times below.
  std::vector<Size> sizes;
  sizes.reserve(size_t(count));
  for (int64_t item = 0; item < count; ++item) {
    std::optional<Size> asked;
    if (flow) asked = flow->collectionViewLayoutSizeForItemAtIndexPath(view, *this, {section, item});
    sizes.push_back(asked.value_or(itemSize_));
  }
  auto crossOf = [vertical](Size s) { return vertical ? s.width : s.height; };
  auto mainOf = [vertical](Size s) { return vertical ? s.height : s.width; };

  // Added even for an empty section, so that the position in this vector always equals the section
  // number.
  itemsBySection_.emplace_back();
  double lineStart = start + leadMain;
  int64_t first = 0;
  bool anyLine = false;
  while (first < count) {
    // Fill a line.
    int64_t last = first;
    // The first item is taken without a fit test, so one larger than the line gets a line of its
    // own and the loop always advances.
    double used = crossOf(sizes[size_t(first)]);
    // With 300 available, items 80 wide and a minimum spacing of 10, the used length goes 80, 170,
    // 260; a fourth item would need 350, so the line holds three.
    while (last + 1 < count &&
           used + metrics.interitemSpacing + crossOf(sizes[size_t(last + 1)]) <= available + kFitTolerance) {
      ++last;
      used += metrics.interitemSpacing + crossOf(sizes[size_t(last)]);
    }
    const int64_t inLine = last - first + 1;
    double lineMain = 0;
    double itemsCross = 0;
    for (int64_t item = first; item <= last; ++item) {
      lineMain = std::max(lineMain, mainOf(sizes[size_t(item)]));
      itemsCross += crossOf(sizes[size_t(item)]);
    }
    const bool lastLine = last + 1 >= count;
    // Shares the free space among the gaps: three items of 80 in 300 leave 60, so two gaps of 30
    // and the last item ends at the far inset. The section's last line keeps the minimum spacing,
    // and a line of one item has no gap, which also avoids dividing by zero.
    const double spacing =
        !lastLine && inLine > 1 ? (available - itemsCross) / double(inLine - 1) : metrics.interitemSpacing;
    // Added only between lines, so the first line starts right at the inset.
    if (anyLine) lineStart += metrics.lineSpacing;
    double cross = leadCross;
    for (int64_t item = first; item <= last; ++item) {
      const Size s = sizes[size_t(item)];
      const double itemMain = mainOf(s);
      // Must come before the push below, while the size is still the index the new element will
      // get.
      itemsBySection_.back().push_back(elements_.size());
      // Centres the item in its line: one 30 long in a line of 50 starts 10 in.
      elements_.push_back(CollectionViewLayoutAttributes::forCell(
          {section, item}, place(lineStart + (lineMain - itemMain) / 2, cross, itemMain, crossOf(s))));
      cross += crossOf(s) + spacing;
    }
    lineStart += lineMain;
    anyLine = true;
    first = last + 1;
  }
  double end = lineStart + trailMain;
  const double footerMain = vertical ? metrics.footer.height : metrics.footer.width;
  if (footerMain > 0) {
    elements_.push_back(CollectionViewLayoutAttributes::forSupplementaryView(
        kCollectionElementKindSectionFooter, {section, 0}, place(end, 0, footerMain, crossLength)));
    end += footerMain;
  }
  return end;
}

std::vector<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForElementsInRect(
    const Rect& rect) const {
  std::vector<CollectionViewLayoutAttributes> found;
  // Scans every element and returns copies in layout order, so the cost grows with the whole
  // content, not with the rectangle.
  for (const auto& element : elements_) {
    if (intersects(element.frame, rect)) found.push_back(element);
  }
  return found;
}

// Looks the item up directly through itemsBySection_ instead of the base class's scan; paths
// outside the prepared sections and items give nullopt.
std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    const IndexPath& indexPath) const {
  if (indexPath.section < 0 || size_t(indexPath.section) >= itemsBySection_.size()) return std::nullopt;
  const auto& items = itemsBySection_[size_t(indexPath.section)];
  if (indexPath.item < 0 || size_t(indexPath.item) >= items.size()) return std::nullopt;
  return elements_[items[size_t(indexPath.item)]];
}

bool CollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) const {
  CollectionView* view = collectionView();
  if (!view) return false;
  const EdgeInsets inset = view->contentInset();
  // Only the cross length matters, so plain scrolling, which moves the origin, keeps the prepared
  // layout.
  const double cross = direction_ == ScrollDirection::Vertical
                           ? newBounds.width() - inset.left - inset.right
                           : newBounds.height() - inset.top - inset.bottom;
  return std::abs(cross - preparedCrossLength_) > kFitTolerance;
}

}  // namespace plat::ui
