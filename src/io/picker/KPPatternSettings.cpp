/*
 * Lays out and fills a horizontal strip of two equal tabs. loadView creates the collection view,
 * viewDidLoad supplies the names, registers the cells and selects the first tab, and layoutStrip
 * then fits the tabs to the width whenever the root view is laid out. The controller is both data
 * source and delegate of the strip.
 */
#include "io/picker/KPPatternSettings.h"

#include "core/oZSettings.h"
#include "features/KPSettingsNameCell.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/ViewAnimator.h"

using plat::Rect;
using plat::ui::CollectionView;
using plat::ui::IndexPath;
using plat::ui::View;

void KPPatternSettings::loadView() {
  // Each layout pass of the root view resizes the tabs, so they follow a change of width.
  auto root = View::make<plat::ui::LayoutCallbackView>([this] { layoutStrip(); });
  root->setFrame({0, 0, 375, 44});
  collectionView_ =
      View::make<CollectionView>(root->bounds(), std::make_shared<plat::ui::CollectionViewFlowLayout>());
  collectionView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                       plat::ui::AutoresizingFlexibleHeight);
  root->addSubview(collectionView_);
  setView(root);
}

void KPPatternSettings::viewDidLoad() {
  ViewController::viewDidLoad();
  // The position in this list is the category number that currentCategory returns, so reordering
  // the names changes what that number means to callers.
  mSettingNames = {L("Gradients"), L("Colors")};
  view()->setBackgroundColor(plat::graphics::Color::clear());
  const auto primary = oZSettings::getSettings().getSchemeColorPrimary();
  collectionView_->setBackgroundColor(primary.withAlpha(0.04));
  collectionView_->registerCellFactoryForReuseIdentifier(
      [] { return View::make<KPSettingsNameCell>(KPSettingsNameCell::kNominalFrame); },
      KPSettingsNameCell::kReuseIdentifier);
  const auto self = std::static_pointer_cast<KPPatternSettings>(shared_from_this());
  collectionView_->setDataSource(self);
  collectionView_->setDelegate(self);
  collectionView_->setAllowsMultipleSelection(false);
  // Gives the strip its horizontal layout before the first tab is selected, replacing the plain
  // one from loadView.
  layoutStrip();
  plat::ui::ViewAnimator::performWithoutAnimation([&] {
    // Tab 0 matches the initial value of mCurrentCatagory, so the highlighted tab and the reported
    // category agree from the start.
    collectionView_->selectItemAtIndexPathAnimatedScrollPosition(IndexPath::forItemInSection(0, 0), false,
                                                                 plat::ui::ScrollPositionNone);
  });
}

// Builds a new layout on each call instead of changing the old one. Each tab takes half the view's
// width and the strip's full height: 187.5 by 44 at the nominal size of 375 by 44.
void KPPatternSettings::layoutStrip() {
  // The layout callback is installed on the root view before the collection view is created, so it
  // may run with nothing to lay out yet.
  if (!collectionView_) return;
  mFlowLayout = std::make_shared<plat::ui::CollectionViewFlowLayout>();
  mFlowLayout->setItemSize({view()->bounds().width() / 2, collectionView_->bounds().height()});
  mFlowLayout->setMinimumInteritemSpacing(1);
  mFlowLayout->setMinimumLineSpacing(1);
  mFlowLayout->setScrollDirection(plat::ui::ScrollDirection::Horizontal);
  mFlowLayout->setSectionInset({0, 1, 0, 1});
  collectionView_->setCollectionViewLayout(mFlowLayout);
}

std::shared_ptr<plat::ui::CollectionViewCell> KPPatternSettings::collectionViewCellForItemAtIndexPath(
    CollectionView& collectionView, const IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<KPSettingsNameCell>(
      collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(KPSettingsNameCell::kReuseIdentifier,
                                                                        indexPath));
  const auto row = static_cast<size_t>(indexPath.item);
  // A row beyond the names, or a cell of another type, is returned without being filled in.
  if (cell && row < mSettingNames.size()) {
    cell->label()->setText(mSettingNames[row]);
    cell->setOrientation(1);
  }
  return cell;
}
