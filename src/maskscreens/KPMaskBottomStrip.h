#pragma once

// The mask page's strip of six items: in the classic edition View, Clear,
// Invert, Blur/Shrink, Settings and Mask Tool; in the others Clear, Invert,
// Clip Up, Blur/Shrink, Settings and Mask Tool. A tap asks the page; the
// one-shot items (clear, invert, clip up) are unhighlighted right after, the
// panel items stay highlighted until the page deselects them. The last item
// always shows the current tool's icon and is highlighted while the picker
// is open; deselectAll never touches it. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classic/pages/KPPageBottomStrip.h"
#include "core/oZAutorotateHandler.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegateFlowLayout.h"

namespace plat::ui {
class CollectionView;
class CollectionViewFlowLayout;
}  // namespace plat::ui
class KPBottomStripCell;
class KPMaskBottomStripDelegate;

class KPMaskBottomStrip : public KPPageBottomStrip,
                          public plat::ui::CollectionViewDataSource,
                          public plat::ui::CollectionViewDelegateFlowLayout,
                          public oZAutorotateHandler {
 public:
  static constexpr int64_t kToolRow = 5;
  static constexpr double kSelectionDelay = 0.05;
  static constexpr double kOrientationDuration = 0.3;

  std::shared_ptr<plat::ui::CollectionViewFlowLayout> getLayout();
  void viewWillLayoutSubviews();
  void itemSelectedAtIndexX(int64_t index);
  void itemSelectedAtIndexClassic(int64_t index);
  std::shared_ptr<KPBottomStripCell> getCellForItem(int64_t row) const;
  void updateMaskToolIcon();
  void selectMaskTool();
  void deselectMaskTool();
  void deselectAll() override;
  void changeOrientationTo(int64_t orientation) override;

  int64_t numberOfSectionsInCollectionView(plat::ui::CollectionView&) override { return 1; }
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  std::optional<plat::ui::EdgeInsets> collectionViewLayoutInsetForSectionAtIndex(
      plat::ui::CollectionView& view, plat::ui::CollectionViewLayout&, int64_t) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override;

  std::shared_ptr<KPMaskBottomStripDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KPMaskBottomStripDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::vector<std::string>& toolNames() const { return mToolNames; }
  const std::vector<std::string>& iconNames() const { return mIconNames; }
  int64_t currentOrientation() const { return mCurrentOrientation; }

 protected:
  KPMaskBottomStrip() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  void send(void (KPMaskBottomStripDelegate::*request)());
  void selectIn(bool classic, int64_t index);
  void later(void (KPMaskBottomStrip::*step)());
  void doSelectMaskTool();
  void doDeselectMaskTool();
  void doDeselectAll();

  std::weak_ptr<KPMaskBottomStripDelegate> delegate_;
  int64_t mCurrentOrientation = 1;
  std::vector<std::string> mIconNames;
  std::vector<std::string> mToolNames;
};
