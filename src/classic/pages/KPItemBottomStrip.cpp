/*
 * Feeds a horizontal strip of icon-and-title items to a collection view. Items are added first,
 * then attachItems registers the cell type and connects the strip; from then on the item count
 * drives the number of cells, their width and the centring inset. Taps go to one of two handlers,
 * depending on the interface in use. The current orientation is kept here, so cells made later are
 * turned like those already on screen.
 */
#include "classic/pages/KPItemBottomStrip.h"

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPBottomStripCell.h"

using plat::ui::IndexPath;
namespace ui = plat::ui;

// The extra 0.1 leaves a tenth of an item free: four items in a width of 410 give 410 / 4.1, about
// 100 each, with some 10 points left over. It also keeps the divisor above zero when there are no
// items.
double KPItemBottomStrip::itemWidth(double width, size_t count) {
  // The divisor is formed in single precision.
  const float divisor = static_cast<float>(count) + 0.1F;
  return width / static_cast<double>(divisor);
}

void KPItemBottomStrip::loadView() {
  std::weak_ptr<KPItemBottomStrip> weakSelf = std::static_pointer_cast<KPItemBottomStrip>(shared_from_this());
  // The callback holds the strip weakly, since the view it is given to belongs to the strip.
  loadStripView([weakSelf] {
    if (const auto self = weakSelf.lock()) self->viewWillLayoutSubviews();
  });
}

// The two lists run in parallel and must grow together, as one item index reads both. The title is
// localised here, once.
void KPItemBottomStrip::addItem(const char* icon, const char* title) {
  mIconNames.emplace_back(icon);
  mToolNames.push_back(L(title));
}

void KPItemBottomStrip::attachItems() {
  const auto self = std::static_pointer_cast<KPItemBottomStrip>(shared_from_this());
  registerStripCell([](plat::Rect frame) { return ui::View::make<KPBottomStripCell>(frame); },
                    KPBottomStripCell::kReuseIdentifier);
  attachStrip(self);
  const auto appData = oZAppData::getAppData();
  appData->registerAutorotateObject(std::static_pointer_cast<oZAutorotateHandler>(self));
  mCurrentOrientation = appData->currentOrientation();
}

// Worked out again at each layout pass, so the items follow the view's width when it changes.
void KPItemBottomStrip::viewWillLayoutSubviews() {
  setItemWidth(itemWidth(view()->bounds().size.width, mIconNames.size()));
}

int64_t KPItemBottomStrip::collectionViewNumberOfItemsInSection(ui::CollectionView&, int64_t) {
  return static_cast<int64_t>(mIconNames.size());
}

std::shared_ptr<ui::CollectionViewCell> KPItemBottomStrip::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const IndexPath& indexPath) {
  auto cell =
      std::dynamic_pointer_cast<KPBottomStripCell>(view.dequeueReusableCellWithReuseIdentifierForIndexPath(
          KPBottomStripCell::kReuseIdentifier, indexPath));
  // A negative item becomes a huge unsigned number, so the one range check below catches it too.
  const auto item = static_cast<size_t>(indexPath.item);
  if (!cell || item >= mIconNames.size()) {
    plat::reportInvariant("KPItemBottomStrip::cellForItem", "no cell for item {}", indexPath.item);
    return nullptr;
  }
  cell->label()->setText(mToolNames[item]);
  if (auto image = oZUtility::imageNamed(iconForItem(item))) cell->imageView()->setImage(*image);
  cell->imageView()->setTemplate(true);
  // Cells are reused, so state left by an earlier item has to be set again here.
  cell->setExpandedCell(false);
  cell->setOrientation(mCurrentOrientation);
  return cell;
}

std::optional<ui::EdgeInsets> KPItemBottomStrip::collectionViewLayoutInsetForSectionAtIndex(
    ui::CollectionView& view, ui::CollectionViewLayout&, int64_t) {
  return centredItemsInset(view, mIconNames.size());
}

void KPItemBottomStrip::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&,
                                                               const IndexPath& indexPath) {
  if (oZAppData::getAppData()->isClassicVersion()) {
    itemSelectedAtIndexClassic(indexPath.item);
  } else {
    itemSelectedAtIndexX(indexPath.item);
  }
}

// Gives null when there is no strip yet or no cell for that row; callers have to check.
std::shared_ptr<KPBottomStripCell> KPItemBottomStrip::getCellForItem(int64_t row) const {
  const auto strip = collectionView();
  if (!strip) return nullptr;
  return std::dynamic_pointer_cast<KPBottomStripCell>(
      strip->cellForItemAtIndexPath(IndexPath::forItemInSection(row, 0)));
}

void KPItemBottomStrip::changeOrientationTo(int64_t orientation) {
  if (orientation == mCurrentOrientation) return;
  // Stored before the strip is looked for, so a turn that comes before there is a collection view
  // still reaches the cells made afterwards. Items without a cell are skipped below and get the
  // orientation when theirs is made.
  mCurrentOrientation = orientation;
  if (!collectionView()) return;
  ui::ViewAnimator::animateWithDuration(kOrientationDuration, [&] {
    const auto count = static_cast<int64_t>(mIconNames.size());
    for (int64_t item = 0; item < count; ++item)
      if (const auto cell = getCellForItem(item)) cell->setOrientation(orientation);
  });
}
