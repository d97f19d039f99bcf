/*
 * Builds a strip as a root view with a collection view inside, then lets subclasses dress it in
 * steps. loadStripView comes first, because the other helpers reach the collection view through
 * the weak pointer it sets. makeStripLayout creates the flow layout that cell sizes, item widths
 * and centring all read, and attachStrip puts a layout, delegate and data source in place.
 */
#include "classic/pages/KPPageBottomStrip.h"

#include <algorithm>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimator.h"

namespace ui = plat::ui;

void KPPageBottomStrip::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  view()->setBackgroundColor(plat::graphics::Color{0, 0, 0, 0});
}

void KPPageBottomStrip::loadStripView(std::function<void()> onLayout) {
  auto root = ui::View::make<ui::LayoutCallbackView>(std::move(onLayout));
  root->setFrame(plat::Rect{0, 0, kDefaultWidth, kDefaultHeight});
  // The strip fills the page's tool container at any window size.
  root->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  auto strip = ui::View::make<ui::CollectionView>(plat::Rect{0, 0, kDefaultWidth, kDefaultHeight},
                                                  std::make_shared<ui::CollectionViewFlowLayout>());
  strip->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  root->addSubview(strip);
  // The root's subviews keep the strip alive; this class holds it weakly, so collectionView() is
  // null before this point and once the view tree is gone.
  collectionView_ = strip;
  setView(root);
}

void KPPageBottomStrip::registerStripCell(CellFactory make, const std::string& reuseIdentifier) {
  // The collection view stores the factory and belongs to this controller's view, so a strong
  // pointer here would form a cycle.
  const std::weak_ptr<ui::ViewController> weak = shared_from_this();
  collectionView()->registerCellFactoryForReuseIdentifier(
      [weak, make = std::move(make)] {
        const auto owner = std::static_pointer_cast<KPPageBottomStrip>(weak.lock());
        // The size is read when a cell is made, not when the factory is registered, so
        // registration may come before makeStripLayout. Until then, or once the controller is
        // gone, cells are 75 by 56.
        const plat::Size size =
            owner && owner->mFlowLayout ? owner->mFlowLayout->itemSize() : plat::Size{75, kDefaultHeight};
        return make(plat::Rect{0, 0, size.width, size.height});
      },
      reuseIdentifier);
}

// Each call replaces mFlowLayout with a new layout whose item size is not set here; setItemWidth
// does that.
const std::shared_ptr<ui::CollectionViewFlowLayout>& KPPageBottomStrip::makeStripLayout() {
  mFlowLayout = std::make_shared<ui::CollectionViewFlowLayout>();
  mFlowLayout->setMinimumInteritemSpacing(1);
  mFlowLayout->setMinimumLineSpacing(1);
  mFlowLayout->setScrollDirection(ui::ScrollDirection::Horizontal);
  mFlowLayout->setSectionInset({0, 1, 0, 1});
  return mFlowLayout;
}

void KPPageBottomStrip::attachStrip(
    std::shared_ptr<ui::CollectionViewDelegate> delegate,
    std::shared_ptr<ui::CollectionViewDataSource> source,
    const std::function<std::shared_ptr<ui::CollectionViewFlowLayout>()>& layout) {
  // The strip is used without a null check, so loadStripView must have run.
  const auto strip = collectionView();
  view()->setBackgroundColor(plat::graphics::Color::clear());
  strip->setBackgroundColor(plat::graphics::Color::clear());
  strip->setDelegate(std::move(delegate));
  strip->setDataSource(std::move(source));
  strip->setShowsHorizontalScrollIndicator(false);
  // `layout` is called last, with delegate and source already set, and inside the block so that
  // anything it changes is not animated either.
  ui::ViewAnimator::performWithoutAnimation([&] { strip->setCollectionViewLayout(layout()); });
}

// Does nothing until both the strip and its layout exist. The height is taken from the strip's
// bounds at this moment, so a change of the strip's size needs another call.
void KPPageBottomStrip::setItemWidth(double width) {
  const auto strip = collectionView();
  if (!strip || !mFlowLayout) return;
  mFlowLayout->setItemSize({width, strip->bounds().size.height});
  mFlowLayout->invalidateLayout();
}

ui::EdgeInsets KPPageBottomStrip::centredItemsInset(const ui::CollectionView& view, size_t count) const {
  const double n = static_cast<double>(count);
  const double w = mFlowLayout ? mFlowLayout->itemSize().width : 0;
  const double s = mFlowLayout ? mFlowLayout->minimumLineSpacing() : 0;
  // In a sideways scrolling row the gap between neighbours is the line spacing. Four items 75
  // wide, 1 apart, in 375 leave 375 - 300 - 3 = 72, so the row starts at 36; six items give a
  // negative rest and start at 0.
  const double left = std::max(0.0, (view.bounds().size.width - w * n - s * (n - 1)) / 2);
  return ui::EdgeInsets{0, left, 0, 0};
}
