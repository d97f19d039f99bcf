#include "classic/pages/KPHomeBottomStrip.h"

#include <algorithm>

#include "classic/pages/KPHomeBottomStripDelegate.h"
#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "document/KPLayerStack.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPBottomStripCell.h"
#include "uikit/oZInfoView.h"

using plat::Rect;
using plat::Size;
using plat::ui::IndexPath;
namespace ui = plat::ui;

namespace {

struct Item {
  const char* icon;
  const char* title;
  void (KPHomeBottomStripDelegate::*request)();
};

const std::vector<Item>& itemsFor(bool classic) {
  using D = KPHomeBottomStripDelegate;
  static const std::vector<Item> main{{"layersSectionCrop", "Crop", &D::bottomStripCropBase},
                                      {"layerSectionCanvas", "Canvas Size", &D::bottomStripResizeBase},
                                      {"layersSectionShadow", "Cast Shadow", &D::bottomStripDropShadow},
                                      {"layerSectionLightWrap", "Light Wrap", &D::bottomStripLightWrap},
                                      {"transformSectionBlend", "Blend", &D::bottomStripBlendLayer}};
  static const std::vector<Item> classicItems{
      {"layerMerge", "Merge", &D::bottomStripMergeLayer},
      {"swapLayers", "Swap Layers", &D::bottomStripSwapLayer},
      {"layersSectionShadow", "Cast Shadow", &D::bottomStripDropShadow},
      {"transformSectionBlend", "Blend/Opa.", &D::bottomStripBlendLayer}};
  return classic ? classicItems : main;
}

bool isClassic() {
  return oZAppData::getAppData()->isClassicVersion();
}

}  // namespace

double KPHomeBottomStrip::itemWidth(double width, size_t count) {
  // The divisor is formed in single precision.
  const float divisor = static_cast<float>(count) + 0.1F;
  return width / static_cast<double>(divisor);
}

void KPHomeBottomStrip::loadView() {
  std::weak_ptr<KPHomeBottomStrip> weakSelf = std::static_pointer_cast<KPHomeBottomStrip>(shared_from_this());
  loadStripView([weakSelf] {
    if (const auto self = weakSelf.lock()) self->viewWillLayoutSubviews();
  });
}

void KPHomeBottomStrip::viewDidLoad() {
  KPPageBottomStrip::viewDidLoad();
  for (const auto& item : itemsFor(isClassic())) {
    mIconNames.emplace_back(item.icon);
    mToolNames.push_back(L(item.title));
  }
  const auto self = std::static_pointer_cast<KPHomeBottomStrip>(shared_from_this());
  registerStripCell([](Rect frame) { return ui::View::make<KPBottomStripCell>(frame); },
                    KPBottomStripCell::kReuseIdentifier);
  attachStrip(self);
  const auto appData = oZAppData::getAppData();
  appData->registerAutorotateObject(std::static_pointer_cast<oZAutorotateHandler>(self));
  mCurrentOrientation = appData->currentOrientation();
}

std::shared_ptr<ui::CollectionViewFlowLayout> KPHomeBottomStrip::getLayout() {
  makeStripLayout();
  const auto top = oZUtility::topMostController();
  const double width = top && top->view() ? top->view()->bounds().size.width : view()->bounds().size.width;
  const auto strip = collectionView();
  mFlowLayout->setItemSize(
      {itemWidth(width, mIconNames.size()), strip ? strip->bounds().size.height : kDefaultHeight});
  return mFlowLayout;
}

void KPHomeBottomStrip::viewWillLayoutSubviews() {
  setItemWidth(itemWidth(view()->bounds().size.width, mIconNames.size()));
}

int64_t KPHomeBottomStrip::collectionViewNumberOfItemsInSection(ui::CollectionView&, int64_t) {
  return static_cast<int64_t>(mIconNames.size());
}

std::shared_ptr<ui::CollectionViewCell> KPHomeBottomStrip::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const IndexPath& indexPath) {
  auto cell =
      std::dynamic_pointer_cast<KPBottomStripCell>(view.dequeueReusableCellWithReuseIdentifierForIndexPath(
          KPBottomStripCell::kReuseIdentifier, indexPath));
  const auto item = static_cast<size_t>(indexPath.item);
  if (!cell || item >= mIconNames.size()) {
    plat::reportInvariant("KPHomeBottomStrip::cellForItem", "no cell for item {}", indexPath.item);
    return nullptr;
  }
  cell->label()->setText(mToolNames[item]);
  if (auto image = oZUtility::imageNamed(mIconNames[item])) cell->imageView()->setImage(*image);
  cell->imageView()->setTemplate(true);
  cell->setExpandedCell(false);
  cell->setOrientation(mCurrentOrientation);
  return cell;
}

std::optional<ui::EdgeInsets> KPHomeBottomStrip::collectionViewLayoutInsetForSectionAtIndex(
    ui::CollectionView& view, ui::CollectionViewLayout&, int64_t) {
  return centredItemsInset(view, mIconNames.size());
}

void KPHomeBottomStrip::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&,
                                                               const IndexPath& indexPath) {
  if (isClassic()) {
    itemSelectedAtIndexClassic(indexPath.item);
  } else {
    itemSelectedAtIndexX(indexPath.item);
  }
}

void KPHomeBottomStrip::send(void (KPHomeBottomStripDelegate::*request)()) {
  if (const auto target = delegate()) ((*target).*request)();
}

void KPHomeBottomStrip::itemSelectedAtIndexX(int64_t index) {
  const auto& items = itemsFor(false);
  if (index == 4) {
    send(items[4].request);
    return;
  }
  if (index >= 0 && index < 4) send(items[static_cast<size_t>(index)].request);
  reloadLater();
}

void KPHomeBottomStrip::itemSelectedAtIndexClassic(int64_t index) {
  const auto& items = itemsFor(true);
  if (index == 3) {
    if (oZAppData::getAppData()->layerStack().numberOfLayers() > 0) {
      send(items[3].request);
      return;
    }
    oZInfoView::showMessage(L("No image loaded"));
  } else if (index >= 0 && index < 3) {
    send(items[static_cast<size_t>(index)].request);
  }
  reloadLater();
}

void KPHomeBottomStrip::reloadLater() {
  std::weak_ptr<KPHomeBottomStrip> weak = std::static_pointer_cast<KPHomeBottomStrip>(shared_from_this());
  plat::DispatchQueue::main().after(kReloadDelay, [weak] {
    if (const auto self = weak.lock()) self->deselectAll();
  });
}

// A reload keeps the collection view's selection here, so it goes first.
void KPHomeBottomStrip::deselectAll() {
  const auto strip = collectionView();
  if (!strip) return;
  for (const auto& path : strip->indexPathsForSelectedItems())
    strip->deselectItemAtIndexPathAnimated(path, false);
  strip->reloadData();
}

void KPHomeBottomStrip::changeOrientationTo(int64_t orientation) {
  if (orientation == mCurrentOrientation) return;
  mCurrentOrientation = orientation;
  const auto strip = collectionView();
  if (!strip) return;
  ui::ViewAnimator::animateWithDuration(kOrientationDuration, [&] {
    const auto count = static_cast<int64_t>(mIconNames.size());
    for (int64_t item = 0; item < count; ++item) {
      if (auto cell = std::dynamic_pointer_cast<KPBottomStripCell>(
              strip->cellForItemAtIndexPath(IndexPath::forItemInSection(item, 0))))
        cell->setOrientation(orientation);
    }
  });
}
