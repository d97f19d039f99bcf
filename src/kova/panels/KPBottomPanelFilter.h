#pragma once

// The panel of the filter section: under the title "FILTER", one row of six
// categories of the layer's saved colour filter (Basic, Balance, Colors,
// Effects, Blur, Curve), each width / 6.1 wide. Choosing a category tells
// the delegate; choosing the current one again resets it when it is active
// on the layer and closes it otherwise. The current category's cell shows a
// badge while its group is active (refreshResetBadge). A layer with live
// text or an adjustment layer cannot be filtered: the row then gives way to
// a notice, and for text to a button that merges the text into the layer's
// pixels (behind the cover "Merging...", one undo step), after which the
// row comes back. A text layer that is also an adjustment layer shows both
// notices, one above the other. The icons turn with the device for as long as the panel
// exists. The delegate is held weakly; calls are skipped while there is
// none. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/oZAutorotateHandler.h"
#include "kova/panels/BottomStripItem.h"
#include "kova/panels/KPSlidingBottomPanel.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegateFlowLayout.h"

namespace plat::ui {
class Button;
class CollectionView;
class CollectionViewFlowLayout;
class Label;
}  // namespace plat::ui

class KPBottomPanelFilterDelegate;
class KPBottomStripCell;
class oZAppData;

class KPBottomPanelFilter : public KPSlidingBottomPanel,
                            public plat::ui::CollectionViewDataSource,
                            public plat::ui::CollectionViewDelegateFlowLayout,
                            public oZAutorotateHandler {
 public:
  static constexpr int64_t kNoCategory = 1000;
  static constexpr int64_t kDeselected = -1;
  static constexpr double kMergeDelay = 0.1;
  static constexpr double kMergeReveal = 0.2;
  static constexpr double kOrientationDuration = 0.3;
  // Where the row sits in a panel of the design size.
  static constexpr plat::Rect kRowFrame{0, 15, 375, 60};

  using Item = BottomStripItem;

  ~KPBottomPanelFilter() override;

  std::shared_ptr<KPBottomPanelFilterDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPBottomPanelFilterDelegate>& delegate) { delegate_ = delegate; }

  const std::shared_ptr<plat::ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<plat::ui::CollectionViewFlowLayout>& flowLayout() const { return flowLayout_; }
  int64_t currentOrientation() const { return currentOrientation_; }
  const std::vector<Item>& cellInfo() const { return cellInfo_; }
  int64_t currentCatagory() const { return currentCatagory_; }
  const std::shared_ptr<plat::ui::Label>& textInfoLabel() const { return textInfoLabel_; }
  const std::shared_ptr<plat::ui::Label>& adjustmentInfoLabel() const { return adjustmentInfoLabel_; }
  const std::shared_ptr<plat::ui::Button>& mergeTextButton() const { return mergeTextButton_; }
  double mergeButtonWidth() const { return mergeButtonWidth_; }

  void selectItem(int64_t row);
  // Whether the category's group of the current layer's saved filter is on.
  bool isCategoryActive(int64_t category) const;
  void refreshResetBadge();
  // Deselects every category, animated; no category is current afterwards.
  void deselectAll();
  // Shows the row, or the notices of a text or adjustment layer.
  void checkIfTextOrAdjustmentLayer();
  // The merge button's action.
  void mergeText();
  void changeOrientationTo(int64_t orientation) override;

  int64_t numberOfSectionsInCollectionView(plat::ui::CollectionView&) override { return 1; }
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override;

 protected:
  KPBottomPanelFilter();

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews();
  void panelDidClose() override;
  void panelWillClose() override;

 private:
  void setUpInfoViews();
  std::shared_ptr<plat::ui::Label> makeInfoLabel(const std::string& text, plat::Rect frame) const;
  // Row shown and touchable, or hidden behind the notices.
  void showRow(bool show, bool text, bool adjustment);
  void placeNotices(bool both);

  std::shared_ptr<plat::ui::CollectionView> collectionView_;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> flowLayout_;
  int64_t currentOrientation_;
  std::vector<Item> cellInfo_;
  int64_t currentCatagory_ = kNoCategory;
  std::shared_ptr<plat::ui::Label> textInfoLabel_;
  std::shared_ptr<plat::ui::Label> adjustmentInfoLabel_;
  std::shared_ptr<plat::ui::Button> mergeTextButton_;
  double mergeButtonWidth_ = 0;
  std::weak_ptr<KPBottomPanelFilterDelegate> delegate_;
  std::weak_ptr<oZAppData> registeredWith_;
};
