/*
 * Fills a strip with five tools and passes each tap on to its delegate. The tap index ties
 * everything together: the icon list, the name list and the switch in itemSelected must keep the
 * same order. A toggle's new icon name is stored at once, and the reload in deselectAll brings it
 * to the screen.
 */
#include "transform/KPTransformBottomStrip.h"

#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "transform/KPTransformBottomStripDelegate.h"

namespace ui = plat::ui;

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
  attachItems();
}

std::shared_ptr<ui::CollectionViewFlowLayout> KPTransformBottomStrip::getLayout() {
  makeStripLayout();
  const auto top = oZUtility::topMostController();
  // Item width comes from the top-most controller's view when there is one, otherwise from the
  // strip's own view.
  const double width = top && top->view() ? top->view()->bounds().size.width : view()->bounds().size.width;
  const auto strip = collectionView();
  mFlowLayout->setItemSize(
      {itemWidth(width, kItemCount), strip ? strip->bounds().size.height : kDefaultHeight});
  return mFlowLayout;
}

void KPTransformBottomStrip::itemSelected(int64_t index) {
  auto& settings = oZSettings::getSettings();
  const auto target = delegate();
  switch (index) {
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
      // An index outside 0 to 4 is reported and leaves before the delayed clearing is scheduled.
      plat::reportInvariant("KPTransformBottomStrip::didSelect", "no item {}", index);
      return;
  }
  // Held weakly, so the pending call neither keeps a closed strip alive nor touches a destroyed
  // one.
  std::weak_ptr<KPTransformBottomStrip> weak =
      std::static_pointer_cast<KPTransformBottomStrip>(shared_from_this());
  plat::DispatchQueue::main().after(kReloadDelay, [weak] {
    if (const auto self = weak.lock()) self->deselectAll();
  });
}

void KPTransformBottomStrip::deselectAll() {
  const auto strip = collectionView();
  // There may be no collection view to clear; the page calls this when it disappears, whether or
  // not anything was tapped.
  if (!strip) return;
  for (const auto& path : strip->indexPathsForSelectedItems())
    strip->deselectItemAtIndexPathAnimated(path, false);
  strip->reloadData();
}
