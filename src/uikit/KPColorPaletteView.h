#pragma once

// A one-row, horizontally scrolling strip of the 115 preset colours. A tap on
// a swatch reports its colour to the delegate with red and blue exchanged,
// once: the same swatch tapped again is not reported again. Swatches are
// 0.7 of the strip's height wide and as high as the strip, without gaps, with
// 10 points after the last one. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <random>

#include "platform/graphics/Color.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/View.h"
#include "uikit/KPColorPaletteViewDelegate.h"

class KPColorPaletteView : public plat::ui::View,
                           public plat::ui::CollectionViewDataSource,
                           public plat::ui::CollectionViewDelegate {
 public:
  static constexpr const char* kReuseIdentifier = "KPColorCell";

  const std::shared_ptr<plat::ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<plat::ui::CollectionViewFlowLayout>& flowLayout() const { return flowLayout_; }
  const std::optional<plat::ui::IndexPath>& lastSelection() const { return lastSelection_; }
  // Kept for callers; the palette does not act on it.
  bool isEditing() const { return isEditing_; }
  void setIsEditing(bool editing) { isEditing_ = editing; }
  // The border of each swatch as it is filled.
  const std::optional<plat::graphics::Color>& colorBorderColor() const { return colorBorderColor_; }
  void setColorBorderColor(std::optional<plat::graphics::Color> color) { colorBorderColor_ = color; }
  std::shared_ptr<KPColorPaletteViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPColorPaletteViewDelegate>& delegate) { delegate_ = delegate; }
  // Swatches show placeholder colours from this generator until filled.
  void seedPlaceholderColors(uint32_t seed) { placeholderColors_.seed(seed); }

  // Selects the first preset within 0.001 (summed over red, green and blue)
  // of the colour, centred; no report, and the last selection stays.
  void selectColorAnimated(const plat::graphics::Color& color, bool animated);

  int64_t numberOfSectionsInCollectionView(plat::ui::CollectionView&) override { return 1; }
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& collectionView,
                                              const plat::ui::IndexPath& indexPath) override;

 protected:
  explicit KPColorPaletteView(plat::Rect frame = {});

  // The strip takes the palette as its data source and delegate.
  void didMake() override;
  void layoutSubviews() override;

 private:
  plat::graphics::Color placeholderColor();

  std::shared_ptr<plat::ui::CollectionViewFlowLayout> flowLayout_ =
      std::make_shared<plat::ui::CollectionViewFlowLayout>();
  std::shared_ptr<plat::ui::CollectionView> collectionView_;
  std::optional<plat::ui::IndexPath> lastSelection_;
  bool isEditing_ = false;
  std::optional<plat::graphics::Color> colorBorderColor_;
  std::weak_ptr<KPColorPaletteViewDelegate> delegate_;
  std::mt19937 placeholderColors_{std::random_device{}()};
};
