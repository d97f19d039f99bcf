#pragma once

// A page strip of items, each an icon over its title in a strip cell. The
// items share the strip's width, W / (n + 0.1) each, and the row is
// centred; the icons turn with the device. The strips of the pages fill in
// the items, the layout and what a tap does. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classic/pages/KPPageBottomStrip.h"
#include "core/oZAutorotateHandler.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegateFlowLayout.h"

class KPBottomStripCell;

class KPItemBottomStrip : public KPPageBottomStrip,
                          public plat::ui::CollectionViewDataSource,
                          public plat::ui::CollectionViewDelegateFlowLayout,
                          public oZAutorotateHandler {
 public:
  static constexpr double kOrientationDuration = 0.3;

  // An item's width for a strip `width` wide with `count` items.
  static double itemWidth(double width, size_t count);

  virtual std::shared_ptr<plat::ui::CollectionViewFlowLayout> getLayout() = 0;
  void viewWillLayoutSubviews();
  void changeOrientationTo(int64_t orientation) override;
  // The cell shown for item `row`, if any.
  std::shared_ptr<KPBottomStripCell> getCellForItem(int64_t row) const;

  int64_t numberOfSectionsInCollectionView(plat::ui::CollectionView&) override { return 1; }
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  std::optional<plat::ui::EdgeInsets> collectionViewLayoutInsetForSectionAtIndex(
      plat::ui::CollectionView& view, plat::ui::CollectionViewLayout&, int64_t) override;
  // A tap goes to the edition's handler.
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override;
  virtual void itemSelectedAtIndexX(int64_t index) = 0;
  virtual void itemSelectedAtIndexClassic(int64_t index) = 0;

  const std::vector<std::string>& toolNames() const { return mToolNames; }
  const std::vector<std::string>& iconNames() const { return mIconNames; }
  int64_t currentOrientation() const { return mCurrentOrientation; }

 protected:
  KPItemBottomStrip() = default;
  void loadView() override;
  // Appends an item; `title` is localised.
  void addItem(const char* icon, const char* title);
  // The strip's cells, delegate and source; the orientation followed from
  // now on.
  void attachItems();
  // The icon item `row` shows.
  virtual std::string iconForItem(size_t row) const { return mIconNames[row]; }

  int64_t mCurrentOrientation = 1;
  std::vector<std::string> mIconNames;
  std::vector<std::string> mToolNames;
};
