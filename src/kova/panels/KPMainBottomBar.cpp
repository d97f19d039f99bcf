#include "kova/panels/KPMainBottomBar.h"

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "kova/panels/CollectionViewOwner.h"
#include "kova/panels/KPMainBottomBarDelegate.h"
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
using plat::graphics::Color;
using plat::ui::IndexPath;
namespace ui = plat::ui;

namespace {

constexpr double kExtraSlot = 0.1;
constexpr double kBackgroundAlpha = 0.2;

}  // namespace

KPMainBottomBar::KPMainBottomBar() : currentOrientation_(oZAppData::getAppData()->currentOrientation()) {}

KPMainBottomBar::~KPMainBottomBar() {
  if (const auto appData = registeredWith_.lock()) appData->unregisterAutorotateObject(this);
}

void KPMainBottomBar::loadView() {
  const std::weak_ptr<KPMainBottomBar> weakSelf =
      std::static_pointer_cast<KPMainBottomBar>(shared_from_this());
  auto root = ui::View::make<ui::LayoutCallbackView>([weakSelf] {
    if (const auto self = weakSelf.lock()) self->viewDidLayoutSubviews();
  });
  root->setFrame(Rect{{0, 0}, kDesignSize});
  root->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  collectionView_ =
      ui::View::make<ui::CollectionView>(kRowFrame, std::make_shared<ui::CollectionViewFlowLayout>());
  collectionView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
  root->addSubview(collectionView_);
  setView(root);
}

void KPMainBottomBar::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  view()->setBackgroundColor(Color::black(kBackgroundAlpha));
  cellInfo_ = {{L("Tools"), "editorCatagoryTools"},
               {L("Cast Shadow"), "layersSectionShadow"},
               {L("Filter"), "mainTabFilter"},
               {L("Blend"), "transformSectionBlend"}};
  const auto self = std::static_pointer_cast<KPMainBottomBar>(shared_from_this());
  const std::weak_ptr<KPMainBottomBar> weakSelf = self;
  collectionView_->registerCellFactoryForReuseIdentifier(
      [weakSelf]() -> std::shared_ptr<ui::CollectionViewCell> {
        const auto bar = weakSelf.lock();
        return ui::View::make<KPBottomStripCell>(Rect{{0, 0}, bar ? bar->itemSize() : Size{}});
      },
      KPBottomStripCell::kReuseIdentifier);
  serveCollectionView(*collectionView_, self);
  collectionView_->setBackgroundColor(Color::clear());
  collectionView_->setShowsHorizontalScrollIndicator(false);
  collectionView_->collectionViewLayout()->invalidateLayout();
  ui::ViewAnimator::performWithoutAnimation(
      [&] { collectionView_->setCollectionViewLayout(makeFlowLayout()); });
  collectionView_->setShowsHorizontalScrollIndicator(false);
  const auto appData = oZAppData::getAppData();
  currentOrientation_ = appData->currentOrientation();
  appData->registerAutorotateObject(std::static_pointer_cast<oZAutorotateHandler>(self));
  registeredWith_ = appData;
}

Size KPMainBottomBar::itemSize() const {
  const Size row = collectionView_ ? collectionView_->bounds().size : Size{};
  return {row.width / (static_cast<double>(cellInfo_.size()) + kExtraSlot), row.height};
}

std::shared_ptr<ui::CollectionViewFlowLayout> KPMainBottomBar::makeFlowLayout() {
  flowLayout_ = std::make_shared<ui::CollectionViewFlowLayout>();
  flowLayout_->setMinimumInteritemSpacing(1);
  flowLayout_->setMinimumLineSpacing(1);
  flowLayout_->setScrollDirection(ui::ScrollDirection::Horizontal);
  flowLayout_->setSectionInset({0, 1, 0, 1});
  flowLayout_->setItemSize(itemSize());
  return flowLayout_;
}

void KPMainBottomBar::viewDidLayoutSubviews() {
  if (!flowLayout_) return;
  flowLayout_->setItemSize(itemSize());
  flowLayout_->invalidateLayout();
}

int64_t KPMainBottomBar::collectionViewNumberOfItemsInSection(ui::CollectionView&, int64_t) {
  return static_cast<int64_t>(cellInfo_.size());
}

std::shared_ptr<ui::CollectionViewCell> KPMainBottomBar::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const IndexPath& indexPath) {
  auto dequeued =
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(KPBottomStripCell::kReuseIdentifier, indexPath);
  if (const auto cell = std::dynamic_pointer_cast<KPBottomStripCell>(dequeued))
    configureCell(*cell, indexPath.item);
  return dequeued;
}

void KPMainBottomBar::configureCell(KPBottomStripCell& cell, int64_t row) const {
  const auto& item = cellInfo_.at(static_cast<size_t>(row));
  cell.label()->setText(item.name);
  cell.imageView()->setImage(oZUtility::imageNamed(item.icon).value_or(plat::graphics::Image{}));
  cell.imageView()->setTemplate(true);
  cell.setExpandedCell(false);
  cell.setOrientation(currentOrientation_);
}

void KPMainBottomBar::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&,
                                                             const IndexPath& indexPath) {
  selectItem(indexPath.item);
}

void KPMainBottomBar::selectItem(int64_t row) {
  const auto target = delegate();
  if (!target) return;
  switch (row) {
    case 0:
      target->mainBottomBarTools();
      break;
    case 1:
      target->mainBottomBarCastShadow();
      break;
    case 2:
      target->mainBottomBarFilter();
      break;
    case 3:
      target->mainBottomBarBlend();
      break;
    default:
      break;
  }
}

void KPMainBottomBar::deselectAll() {
  if (!collectionView_) return;
  for (const auto& indexPath : collectionView_->indexPathsForSelectedItems()) {
    collectionView_->deselectItemAtIndexPathAnimated(indexPath, true);
  }
}

void KPMainBottomBar::changeOrientationTo(int64_t orientation) {
  if (orientation == currentOrientation_) return;
  currentOrientation_ = orientation;
  ui::ViewAnimator::animateWithDuration(kOrientationDuration, [&] { applyOrientationToCells(orientation); });
}

void KPMainBottomBar::applyOrientationToCells(int64_t orientation) {
  if (!collectionView_) return;
  const auto count = static_cast<int64_t>(cellInfo_.size());
  for (int64_t row = 0; row < count; ++row) {
    const auto cell = std::dynamic_pointer_cast<KPBottomStripCell>(
        collectionView_->cellForItemAtIndexPath(IndexPath::forItemInSection(row, 0)));
    if (cell) cell->setOrientation(orientation);
  }
}
