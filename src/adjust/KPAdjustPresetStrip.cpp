/*
 * Builds and configures a horizontal collection view that stands in a slider's row. The strip must
 * be loaded first, since attach and setLayout use the view without a null check; setItemWidth then
 * resizes items in the layout that setLayout made. The view is held weakly and its parent keeps it
 * alive, while the layout is shared with the cell factory.
 */
#include "adjust/KPAdjustPresetStrip.h"

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"

namespace ui = plat::ui;

void KPAdjustPresetStrip::load(ui::View& root, const plat::Rect& slider) {
  // Half the height difference centres the strip: a slider at y 10 and 30 high gives 10 + (30 -
  // 48) / 2 = 1, so the strip reaches 9 points past the slider on both sides.
  auto strip = ui::View::make<ui::CollectionView>(
      plat::Rect{0, slider.origin.y + (slider.size.height - kHeight) / 2, root.bounds().size.width, kHeight},
      std::make_shared<ui::CollectionViewFlowLayout>());
  strip->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  strip->setAccessibilityIdentifier("presetCollectionView");
  root.addSubview(strip);
  view_ = strip;
}

void KPAdjustPresetStrip::attach(std::shared_ptr<ui::CollectionViewDelegate> delegate,
                                 std::shared_ptr<ui::CollectionViewDataSource> source,
                                 std::weak_ptr<const void> owner, CellFactory make,
                                 const std::string& reuseIdentifier) {
  const auto strip = view();
  strip->setDelegate(std::move(delegate));
  strip->setDataSource(std::move(source));
  // The strip is the owner's member, so `this` is good while the owner is.
  strip->registerCellFactoryForReuseIdentifier(
      [this, owner = std::move(owner), make = std::move(make)] {
        // The lock comes before layout_ is read: once the owner is gone, `this` may dangle, and
        // the short-circuit falls back to the constant square size.
        const auto alive = owner.lock();
        const plat::Size size = alive && layout_ ? layout_->itemSize() : plat::Size{kHeight, kHeight};
        return make(plat::Rect{0, 0, size.width, size.height});
      },
      reuseIdentifier);
  strip->setBackgroundColor(plat::graphics::Color::clear());
  strip->setShowsHorizontalScrollIndicator(false);
}

void KPAdjustPresetStrip::setLayout(double itemWidth, double lineSpacing) {
  const auto strip = view();
  layout_ = std::make_shared<ui::CollectionViewFlowLayout>();
  layout_->setScrollDirection(ui::ScrollDirection::Horizontal);
  layout_->setItemSize({itemWidth, strip->bounds().size.height});
  layout_->setMinimumInteritemSpacing(1);
  layout_->setMinimumLineSpacing(lineSpacing);
  layout_->setSectionInset({0, 1, 0, 1});
  strip->setCollectionViewLayout(layout_);
}

void KPAdjustPresetStrip::setItemWidth(double width) {
  const auto strip = view();
  if (!layout_ || !strip) return;
  layout_->setItemSize({width, strip->bounds().size.height});
  // The layout object is already installed, so it is told to recompute with the new item size
  // instead of being replaced.
  layout_->invalidateLayout();
}
