#pragma once

// The transform page's strip: aspect lock and snapping (switched here, in
// the preferences, before the page hears of it), fit to base and the two
// flips. A tap clears its highlight 0.1 s later. Main thread only.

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
class KPTransformBottomStripDelegate;

class KPTransformBottomStrip : public KPPageBottomStrip,
                               public plat::ui::CollectionViewDataSource,
                               public plat::ui::CollectionViewDelegateFlowLayout,
                               public oZAutorotateHandler {
 public:
  static constexpr double kReloadDelay = 0.1;
  static constexpr double kOrientationDuration = 0.3;
  static constexpr int kItemCount = 5;

  std::shared_ptr<plat::ui::CollectionViewFlowLayout> getLayout();
  void viewWillLayoutSubviews();
  void deselectAll() override;
  void changeOrientationTo(int64_t orientation) override;

  int64_t numberOfSectionsInCollectionView(plat::ui::CollectionView&) override { return 1; }
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t) override {
    return kItemCount;
  }
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  std::optional<plat::ui::EdgeInsets> collectionViewLayoutInsetForSectionAtIndex(
      plat::ui::CollectionView& view, plat::ui::CollectionViewLayout&, int64_t) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override;

  std::shared_ptr<KPTransformBottomStripDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KPTransformBottomStripDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  const std::vector<std::string>& iconNames() const { return mIconNames; }
  const std::vector<std::string>& toolNames() const { return mToolNames; }

 protected:
  KPTransformBottomStrip() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  void refreshToggleIcons();

  std::weak_ptr<KPTransformBottomStripDelegate> delegate_;
  int64_t mCurrentOrientation = 1;
  std::vector<std::string> mIconNames;
  std::vector<std::string> mToolNames;
};
