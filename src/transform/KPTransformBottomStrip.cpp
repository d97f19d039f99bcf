#include "transform/KPTransformBottomStrip.h"

#include <algorithm>

#include "classic/pages/KPHomeBottomStrip.h"
#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/ViewAnimator.h"
#include "transform/KPTransformBottomStripDelegate.h"
#include "uikit/KPBottomStripCell.h"

using plat::Rect;
using plat::Size;
using plat::ui::IndexPath;
namespace ui = plat::ui;

void KPTransformBottomStrip::loadView() {
  std::weak_ptr<KPTransformBottomStrip> weakSelf =
      std::static_pointer_cast<KPTransformBottomStrip>(shared_from_this());
  loadStripView([weakSelf] {
    if (const auto self = weakSelf.lock()) self->viewWillLayoutSubviews();
  });
}

void KPTransformBottomStrip::refreshToggleIcons() {
  const auto& settings = oZSettings::getSettings();
  mIconNames = {settings.aspectLock() ? "transformSectionAspectLock" : "transformSectionAspectUnlock",
                settings.snapToEdge() ? "transformSectionSnapToEdgeOn" : "transformSectionSnapToEdgeOff",
                "transformSectionScaleFit", "transformSectionFlipH", "transformSectionFlipV"};
}

void KPTransformBottomStrip::viewDidLoad() {
  KPPageBottomStrip::viewDidLoad();
  refreshToggleIcons();
  mToolNames = {L("Aspect"), L("Snap"), L("Fit to Base"), L("Flip H"), L("Flip V")};
  const auto self = std::static_pointer_cast<KPTransformBottomStrip>(shared_from_this());
  registerStripCell([](Rect frame) { return ui::View::make<KPBottomStripCell>(frame); },
                    KPBottomStripCell::kReuseIdentifier);
  attachStrip(self);
  const auto appData = oZAppData::getAppData();
  appData->registerAutorotateObject(std::static_pointer_cast<oZAutorotateHandler>(self));
  mCurrentOrientation = appData->currentOrientation();
}

std::shared_ptr<ui::CollectionViewFlowLayout> KPTransformBottomStrip::getLayout() {
  makeStripLayout();
  const auto top = oZUtility::topMostController();
  const double width = top && top->view() ? top->view()->bounds().size.width : view()->bounds().size.width;
  const auto strip = collectionView();
  mFlowLayout->setItemSize({KPHomeBottomStrip::itemWidth(width, kItemCount),
                            strip ? strip->bounds().size.height : kDefaultHeight});
  return mFlowLayout;
}

void KPTransformBottomStrip::viewWillLayoutSubviews() {
  setItemWidth(KPHomeBottomStrip::itemWidth(view()->bounds().size.width, kItemCount));
}

std::shared_ptr<ui::CollectionViewCell> KPTransformBottomStrip::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const IndexPath& indexPath) {
  auto cell =
      std::dynamic_pointer_cast<KPBottomStripCell>(view.dequeueReusableCellWithReuseIdentifierForIndexPath(
          KPBottomStripCell::kReuseIdentifier, indexPath));
  const auto item = static_cast<size_t>(indexPath.item);
  if (!cell || item >= mIconNames.size()) {
    plat::reportInvariant("KPTransformBottomStrip::cellForItem", "no cell for item {}", indexPath.item);
    return nullptr;
  }
  cell->label()->setText(mToolNames[item]);
  if (auto image = oZUtility::imageNamed(mIconNames[item])) cell->imageView()->setImage(*image);
  cell->imageView()->setTemplate(true);
  cell->setExpandedCell(false);
  cell->setOrientation(mCurrentOrientation);
  return cell;
}

std::optional<ui::EdgeInsets> KPTransformBottomStrip::collectionViewLayoutInsetForSectionAtIndex(
    ui::CollectionView& view, ui::CollectionViewLayout&, int64_t) {
  return centredItemsInset(view, kItemCount);
}

void KPTransformBottomStrip::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&,
                                                                    const IndexPath& indexPath) {
  auto& settings = oZSettings::getSettings();
  const auto target = delegate();
  switch (indexPath.item) {
    case 0:
      settings.setAspectLock(!settings.aspectLock());
      refreshToggleIcons();
      if (target) target->bottomStripAspectLockChanged();
      break;
    case 1:
      settings.setSnapToEdge(!settings.snapToEdge());
      refreshToggleIcons();
      if (target) target->bottomStripSnapToEdgeChanged();
      break;
    case 2:
      if (target) target->bottomStripScaleImage();
      break;
    case 3:
      if (target) target->bottomStripFlipH();
      break;
    case 4:
      if (target) target->bottomStripFlipV();
      break;
    default:
      plat::reportInvariant("KPTransformBottomStrip::didSelect", "no item {}", indexPath.item);
      return;
  }
  std::weak_ptr<KPTransformBottomStrip> weak =
      std::static_pointer_cast<KPTransformBottomStrip>(shared_from_this());
  plat::DispatchQueue::main().after(kReloadDelay, [weak] {
    if (const auto self = weak.lock()) self->deselectAll();
  });
}

void KPTransformBottomStrip::deselectAll() {
  const auto strip = collectionView();
  if (!strip) return;
  for (const auto& path : strip->indexPathsForSelectedItems())
    strip->deselectItemAtIndexPathAnimated(path, false);
  strip->reloadData();
}

void KPTransformBottomStrip::changeOrientationTo(int64_t orientation) {
  if (orientation == mCurrentOrientation) return;
  mCurrentOrientation = orientation;
  const auto strip = collectionView();
  if (!strip) return;
  ui::ViewAnimator::animateWithDuration(kOrientationDuration, [&] {
    for (int64_t item = 0; item < kItemCount; ++item) {
      if (auto cell = std::dynamic_pointer_cast<KPBottomStripCell>(
              strip->cellForItemAtIndexPath(IndexPath::forItemInSection(item, 0))))
        cell->setOrientation(orientation);
    }
  });
}
