#pragma once

// The home bar of the tool section: one row of four entries (Tools, Cast
// Shadow, Filter, Blend) on black at alpha 0.2, each width / 4.1 wide, that
// reports each choice to its delegate. A chosen entry stays selected until
// deselectAll. The icons turn with the device for as long as the bar
// exists (3: +pi/2, 1: upright, any other: -pi/2). Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/oZAutorotateHandler.h"
#include "kova/panels/BottomStripItem.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegateFlowLayout.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {
class CollectionView;
class CollectionViewFlowLayout;
}  // namespace plat::ui

class KPBottomStripCell;
class KPMainBottomBarDelegate;
class oZAppData;

class KPMainBottomBar : public plat::ui::ViewController,
                        public plat::ui::CollectionViewDataSource,
                        public plat::ui::CollectionViewDelegateFlowLayout,
                        public oZAutorotateHandler {
 public:
  static constexpr double kOrientationDuration = 0.3;
  // The size the bar's view is made with, before its owner sizes it, and
  // where the row sits in it.
  static constexpr plat::Size kDesignSize{375, 136};
  static constexpr plat::Rect kRowFrame{0, 8, 375, 64};

  using Item = BottomStripItem;

  ~KPMainBottomBar() override;

  std::shared_ptr<KPMainBottomBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPMainBottomBarDelegate>& delegate) { delegate_ = delegate; }

  // Clears the selection, animated.
  void deselectAll();
  void selectItem(int64_t row);
  void changeOrientationTo(int64_t orientation) override;

  const std::shared_ptr<plat::ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<plat::ui::CollectionViewFlowLayout>& flowLayout() const { return flowLayout_; }
  int64_t currentOrientation() const { return currentOrientation_; }
  const std::vector<Item>& cellInfo() const { return cellInfo_; }

  int64_t numberOfSectionsInCollectionView(plat::ui::CollectionView&) override { return 1; }
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override;

 protected:
  KPMainBottomBar();

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews();

 private:
  std::weak_ptr<KPMainBottomBarDelegate> delegate_;
  std::shared_ptr<plat::ui::CollectionView> collectionView_;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> flowLayout_;
  int64_t currentOrientation_ = 1;
  std::vector<Item> cellInfo_;
  std::weak_ptr<oZAppData> registeredWith_;
};
