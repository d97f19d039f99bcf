/*
 * Shows the preset table as swatches and turns taps into delegate calls. The constructor builds
 * the collection view around flowLayout_, didMake makes the palette its data source and delegate,
 * and layoutSubviews derives the swatch size from the strip's height. Cells begin with a random
 * placeholder and take their preset colour when the collection view asks for them. A tap passes
 * through lastSelection_, which filters repeats, while selectColorAnimated goes the other way,
 * from a colour to a swatch.
 */
#include "uikit/KPColorPaletteView.h"

#include <cmath>

#include "uikit/KPColorConstants.h"
#include "uikit/KPPaletteColorCell.h"

using plat::graphics::Color;
using plat::ui::CollectionView;
using plat::ui::IndexPath;

namespace {

constexpr double kSwatchWidthOfHeight = 0.7;
constexpr double kTrailingInset = 10;
// One step of a colour byte is 1/255, about 0.0039, so this tolerance absorbs rounding without
// confusing two presets that differ in any channel.
constexpr double kMatchTolerance = 0.001;

Color presetColor(const KPColorConstants::Preset& preset) {
  return {preset[0] / 255.0, preset[1] / 255.0, preset[2] / 255.0, 1};
}

}  // namespace

KPColorPaletteView::KPColorPaletteView(plat::Rect frame) : View(frame) {
  collectionView_ = View::make<CollectionView>(bounds(), flowLayout_);
  collectionView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                       plat::ui::AutoresizingFlexibleHeight);
  // The collection view is owned by this palette, so the factory never outlives it.
  collectionView_->registerCellFactoryForReuseIdentifier(
      [this] {
        // The item size is read when a cell is made, so new cells follow the latest
        // layoutSubviews.
        return View::make<KPPaletteColorCell>(plat::Rect{{0, 0}, flowLayout_->itemSize()},
                                              placeholderColor());
      },
      kReuseIdentifier);
  collectionView_->setBackgroundColor(Color::clear());
  flowLayout_->invalidateLayout();
  collectionView_->setShowsHorizontalScrollIndicator(false);
  addSubview(collectionView_);
}

// Wiring waits until here because shared_from_this needs an owning shared_ptr, which does not
// exist while the constructor runs.
void KPColorPaletteView::didMake() {
  View::didMake();
  auto self = std::static_pointer_cast<KPColorPaletteView>(shared_from_this());
  collectionView_->setDataSource(self);
  collectionView_->setDelegate(self);
}

// Three draws in a fixed order, red, green, blue, so that reseeding the generator repeats the same
// sequence of colours.
Color KPColorPaletteView::placeholderColor() {
  std::uniform_real_distribution<double> component(0.0, 1.0);
  const double red = component(placeholderColors_);
  const double green = component(placeholderColors_);
  return {red, green, component(placeholderColors_), 1};
}

// At a height of 50 a swatch is 0.7 * 50 = 35 points wide.
void KPColorPaletteView::layoutSubviews() {
  const double height = collectionView_->bounds().height();
  flowLayout_->setMinimumInteritemSpacing(0);
  flowLayout_->setItemSize({kSwatchWidthOfHeight * height, height});
  flowLayout_->setMinimumLineSpacing(0);
  flowLayout_->setScrollDirection(plat::ui::ScrollDirection::Horizontal);
  flowLayout_->setSectionInset({0, 0, 0, kTrailingInset});
}

int64_t KPColorPaletteView::collectionViewNumberOfItemsInSection(CollectionView&, int64_t) {
  return static_cast<int64_t>(KPColorConstants::kPresetCount);
}

std::shared_ptr<plat::ui::CollectionViewCell> KPColorPaletteView::collectionViewCellForItemAtIndexPath(
    CollectionView& collectionView, const IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<KPPaletteColorCell>(
      collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(kReuseIdentifier, indexPath));
  if (colorBorderColor_) cell->colorView()->setBorderColor(*colorBorderColor_);
  // Set on every request, because a reused cell still carries the colour of its previous preset.
  cell->colorView()->setBackgroundColor(
      presetColor(KPColorConstants::presetColors().at(static_cast<size_t>(indexPath.item))));
  cell->setIsAddColor(false);
  return cell;
}

void KPColorPaletteView::collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath& indexPath) {
  if (lastSelection_ == indexPath) return;
  // Recorded before the delegate is looked up, so a tap made without a delegate also counts as the
  // last selection.
  lastSelection_ = indexPath;
  const auto& preset = KPColorConstants::presetColors().at(static_cast<size_t>(indexPath.item));
  // Reported with red and blue exchanged; the floating picker exchanges them back.
  if (const auto listener = delegate_.lock()) {
    listener->colorPaletteViewColorSelected(*this, presetColor({preset[2], preset[1], preset[0]}));
  }
}

// Compares in plain red, green, blue order and ignores alpha, so a colour as the delegate receives
// it needs red and blue exchanged first. Without a match the current selection is left alone.
void KPColorPaletteView::selectColorAnimated(const Color& color, bool animated) {
  const auto& presets = KPColorConstants::presetColors();
  for (size_t i = 0; i < presets.size(); ++i) {
    const Color preset = presetColor(presets[i]);
    const double distance = std::abs(color.red - preset.red) + std::abs(color.green - preset.green) +
                            std::abs(color.blue - preset.blue);
    if (distance < kMatchTolerance) {
      collectionView_->selectItemAtIndexPathAnimatedScrollPosition(
          IndexPath::forItemInSection(static_cast<int64_t>(i), 0), animated,
          plat::ui::ScrollPositionCenteredHorizontally);
      return;
    }
  }
}
