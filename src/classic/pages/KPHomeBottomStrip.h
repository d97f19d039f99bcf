#pragma once

// The Home page's strip: crop, canvas size, cast shadow, light wrap and
// blend in the main and Kova editions; merge, swap layers, cast shadow and
// blend in the classic edition. A tap sends one request to the delegate and
// clears the highlight 0.1 s later, except on Blend, which stays selected
// while its panel is shown. The items share the strip's width, W / (n + 0.1)
// each, and the row is centred. It holds no editing state. Main thread only.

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
class KPHomeBottomStripDelegate;

class KPHomeBottomStrip : public KPPageBottomStrip,
                          public plat::ui::CollectionViewDataSource,
                          public plat::ui::CollectionViewDelegateFlowLayout,
                          public oZAutorotateHandler {
 public:
  static constexpr double kReloadDelay = 0.1;
  static constexpr double kOrientationDuration = 0.3;

  // An item's width for a strip `width` wide with `count` items.
  static double itemWidth(double width, size_t count);

  std::shared_ptr<plat::ui::CollectionViewFlowLayout> getLayout();
  void viewWillLayoutSubviews();
  void deselectAll() override;
  void changeOrientationTo(int64_t orientation) override;
  void itemSelectedAtIndexX(int64_t index);
  void itemSelectedAtIndexClassic(int64_t index);

  int64_t numberOfSectionsInCollectionView(plat::ui::CollectionView&) override { return 1; }
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  std::optional<plat::ui::EdgeInsets> collectionViewLayoutInsetForSectionAtIndex(
      plat::ui::CollectionView& view, plat::ui::CollectionViewLayout&, int64_t) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override;

  std::shared_ptr<KPHomeBottomStripDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KPHomeBottomStripDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::vector<std::string>& toolNames() const { return mToolNames; }
  const std::vector<std::string>& iconNames() const { return mIconNames; }
  int64_t currentOrientation() const { return mCurrentOrientation; }

 protected:
  KPHomeBottomStrip() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  void reloadLater();
  void send(void (KPHomeBottomStripDelegate::*request)());

  std::weak_ptr<KPHomeBottomStripDelegate> delegate_;
  int64_t mCurrentOrientation = 1;
  std::vector<std::string> mIconNames;
  std::vector<std::string> mToolNames;
};
