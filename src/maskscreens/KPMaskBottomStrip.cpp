#include "maskscreens/KPMaskBottomStrip.h"

#include <algorithm>

#include "classic/pages/KPHomeBottomStrip.h"
#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "masks/oZMaskTool.h"
#include "maskscreens/KPMaskBottomStripDelegate.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPBottomStripCell.h"

using plat::Rect;
using plat::Size;
using plat::ui::IndexPath;
namespace ui = plat::ui;

namespace {

struct Item {
  const char* icon;
  const char* title;
  void (KPMaskBottomStripDelegate::*request)();
  // One-shot items are unhighlighted right after the page acted.
  bool oneShot;
};

using D = KPMaskBottomStripDelegate;

const std::vector<Item>& itemsFor(bool classic) {
  static const std::vector<Item> main{{"maskSectionClear", "Clear", &D::bottomStripClearMask, true},
                                      {"maskSectionInvert", "Invert", &D::bottomStripInvertMask, true},
                                      {"maskSectionClipUp", "Clip Up", &D::bottomStripClipMask, true},
                                      {"maskSectionBlurEdges", "Blur/Shrink", &D::bottomStripBlurMask, false},
                                      {"maskSectionSettings", "Settings", &D::bottomStripMaskSettings, false},
                                      {"maskMagicWand", "Mask Tool", &D::bottomStripShowTools, false}};
  static const std::vector<Item> classicItems{
      {"viewMaskMode", "View", &D::bottomStripShowViewMaskMode, false},
      {"maskSectionClear", "Clear", &D::bottomStripClearMask, true},
      {"maskSectionInvert", "Invert", &D::bottomStripInvertMask, true},
      {"maskSectionBlurEdges", "Blur/Shrink", &D::bottomStripBlurMask, false},
      {"maskSectionSettings", "Settings", &D::bottomStripMaskSettings, false},
      {"maskMagicWand", "Mask Tool", &D::bottomStripShowTools, false}};
  return classic ? classicItems : main;
}

bool isClassic() {
  return oZAppData::getAppData()->isClassicVersion();
}

std::string currentToolIcon() {
  return oZMaskTool::maskToolIcon(oZAppData::getAppData()->currentMaskToolIndex()).value_or("maskMagicWand");
}

}  // namespace

void KPMaskBottomStrip::loadView() {
  std::weak_ptr<KPMaskBottomStrip> weakSelf = std::static_pointer_cast<KPMaskBottomStrip>(shared_from_this());
  loadStripView([weakSelf] {
    if (const auto self = weakSelf.lock()) self->viewWillLayoutSubviews();
  });
}

void KPMaskBottomStrip::viewDidLoad() {
  KPPageBottomStrip::viewDidLoad();
  for (const auto& item : itemsFor(isClassic())) {
    mIconNames.emplace_back(item.icon);
    mToolNames.push_back(L(item.title));
  }
  const auto self = std::static_pointer_cast<KPMaskBottomStrip>(shared_from_this());
  registerStripCell([](Rect frame) { return ui::View::make<KPBottomStripCell>(frame); },
                    KPBottomStripCell::kReuseIdentifier);
  attachStrip(self);
  const auto appData = oZAppData::getAppData();
  appData->registerAutorotateObject(std::static_pointer_cast<oZAutorotateHandler>(self));
  mCurrentOrientation = appData->currentOrientation();
}

std::shared_ptr<ui::CollectionViewFlowLayout> KPMaskBottomStrip::getLayout() {
  makeStripLayout();
  const auto strip = collectionView();
  mFlowLayout->setItemSize({KPHomeBottomStrip::itemWidth(view()->bounds().size.width, mIconNames.size()),
                            strip ? strip->bounds().size.height : kDefaultHeight});
  return mFlowLayout;
}

void KPMaskBottomStrip::viewWillLayoutSubviews() {
  setItemWidth(KPHomeBottomStrip::itemWidth(view()->bounds().size.width, mIconNames.size()));
}

int64_t KPMaskBottomStrip::collectionViewNumberOfItemsInSection(ui::CollectionView&, int64_t) {
  return static_cast<int64_t>(mIconNames.size());
}

std::shared_ptr<ui::CollectionViewCell> KPMaskBottomStrip::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const IndexPath& indexPath) {
  auto cell =
      std::dynamic_pointer_cast<KPBottomStripCell>(view.dequeueReusableCellWithReuseIdentifierForIndexPath(
          KPBottomStripCell::kReuseIdentifier, indexPath));
  const auto item = static_cast<size_t>(indexPath.item);
  if (!cell || item >= mIconNames.size()) {
    plat::reportInvariant("KPMaskBottomStrip::cellForItem", "no cell for item {}", indexPath.item);
    return nullptr;
  }
  cell->label()->setText(mToolNames[item]);
  const std::string icon = indexPath.item == kToolRow ? currentToolIcon() : mIconNames[item];
  if (auto image = oZUtility::imageNamed(icon)) cell->imageView()->setImage(*image);
  cell->imageView()->setTemplate(true);
  cell->setExpandedCell(false);
  cell->setOrientation(mCurrentOrientation);
  return cell;
}

std::optional<ui::EdgeInsets> KPMaskBottomStrip::collectionViewLayoutInsetForSectionAtIndex(
    ui::CollectionView& view, ui::CollectionViewLayout&, int64_t) {
  return centredItemsInset(view, mIconNames.size());
}

void KPMaskBottomStrip::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&,
                                                               const IndexPath& indexPath) {
  if (isClassic()) {
    itemSelectedAtIndexClassic(indexPath.item);
  } else {
    itemSelectedAtIndexX(indexPath.item);
  }
}

void KPMaskBottomStrip::send(void (KPMaskBottomStripDelegate::*request)()) {
  if (const auto target = delegate()) ((*target).*request)();
}

void KPMaskBottomStrip::itemSelectedAtIndexX(int64_t index) {
  selectIn(false, index);
}

void KPMaskBottomStrip::itemSelectedAtIndexClassic(int64_t index) {
  selectIn(true, index);
}

void KPMaskBottomStrip::selectIn(bool classic, int64_t index) {
  const auto& items = itemsFor(classic);
  if (index < 0 || index >= static_cast<int64_t>(items.size())) return;
  const Item& item = items[static_cast<size_t>(index)];
  send(item.request);
  if (item.oneShot) deselectAll();
}

std::shared_ptr<KPBottomStripCell> KPMaskBottomStrip::getCellForItem(int64_t row) const {
  const auto strip = collectionView();
  if (!strip) return nullptr;
  return std::dynamic_pointer_cast<KPBottomStripCell>(
      strip->cellForItemAtIndexPath(IndexPath::forItemInSection(row, 0)));
}

void KPMaskBottomStrip::updateMaskToolIcon() {
  const auto cell = getCellForItem(kToolRow);
  if (!cell) return;
  if (auto image = oZUtility::imageNamed(currentToolIcon())) cell->imageView()->setImage(*image);
}

void KPMaskBottomStrip::later(void (KPMaskBottomStrip::*step)()) {
  std::weak_ptr<KPMaskBottomStrip> weak = std::static_pointer_cast<KPMaskBottomStrip>(shared_from_this());
  plat::DispatchQueue::main().after(kSelectionDelay, [weak, step] {
    if (const auto self = weak.lock()) ((*self).*step)();
  });
}

void KPMaskBottomStrip::selectMaskTool() {
  later(&KPMaskBottomStrip::doSelectMaskTool);
}

void KPMaskBottomStrip::deselectMaskTool() {
  later(&KPMaskBottomStrip::doDeselectMaskTool);
}

void KPMaskBottomStrip::deselectAll() {
  later(&KPMaskBottomStrip::doDeselectAll);
}

void KPMaskBottomStrip::doSelectMaskTool() {
  if (const auto cell = getCellForItem(kToolRow)) cell->setSelected(true);
}

void KPMaskBottomStrip::doDeselectMaskTool() {
  if (const auto cell = getCellForItem(kToolRow)) cell->setSelected(false);
}

void KPMaskBottomStrip::doDeselectAll() {
  const auto strip = collectionView();
  const auto count = static_cast<int64_t>(mIconNames.size());
  if (!strip || count < 2) return;
  for (int64_t row = 0; row <= count - 2; ++row) {
    const auto cell = getCellForItem(row);
    if (!cell) continue;
    strip->deselectItemAtIndexPathAnimated(IndexPath::forItemInSection(row, 0), false);
    cell->setSelected(false);
  }
}

void KPMaskBottomStrip::changeOrientationTo(int64_t orientation) {
  if (orientation == mCurrentOrientation) return;
  mCurrentOrientation = orientation;
  const auto strip = collectionView();
  if (!strip) return;
  ui::ViewAnimator::animateWithDuration(kOrientationDuration, [&] {
    const auto count = static_cast<int64_t>(mIconNames.size());
    for (int64_t item = 0; item < count; ++item)
      if (const auto cell = getCellForItem(item)) cell->setOrientation(orientation);
  });
}
