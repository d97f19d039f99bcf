#pragma once

// The strip of the tools page: five category cells (Adjust, Tools, Distort,
// Brush, Effects). Tapping a category expands its features as cells right
// after it, in one batch update that also removes the features of a category
// expanded before; tapping it again collapses it. With category e expanded
// and n features shown, items 0..e are categories, e+1..e+n features of e,
// and later items category (item - n). A feature cell hands its record to
// the delegate. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "classic/pages/KPPageBottomStrip.h"
#include "core/oZAutorotateHandler.h"
#include "core/oZFeatureCatalogue.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegateFlowLayout.h"

namespace plat::ui {
class CollectionView;
class CollectionViewFlowLayout;
}  // namespace plat::ui
class KPToolsBottomStripDelegate;

class KPToolsBottomStrip : public KPPageBottomStrip,
                           public plat::ui::CollectionViewDataSource,
                           public plat::ui::CollectionViewDelegateFlowLayout,
                           public oZAutorotateHandler {
 public:
  static constexpr int kCategoryCount = 5;
  static constexpr double kOrientationDuration = 0.3;

  // Width of a feature cell for a name of `length` UTF-16 units and the
  // category item width.
  static double featureCellWidth(size_t length, double itemWidth);
  // Item paths from..to in section 0, both included; empty when to < from.
  static std::vector<plat::ui::IndexPath> getIndexPathsFromTo(int64_t from, int64_t to);

  std::shared_ptr<plat::ui::CollectionViewFlowLayout> getLayout();
  int64_t featureIndexForIndexPath(const plat::ui::IndexPath& indexPath) const;
  void expandAtIndex(int64_t index);
  void launchFeatureAtIndexPath(const plat::ui::IndexPath& indexPath);
  void collapseAllFeatures();
  void selectExpandingCell();
  void shrink() override;
  void changeOrientationTo(int64_t orientation) override;

  int64_t numberOfSectionsInCollectionView(plat::ui::CollectionView&) override { return 1; }
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  std::optional<plat::Size> collectionViewLayoutSizeForItemAtIndexPath(
      plat::ui::CollectionView&, plat::ui::CollectionViewLayout&,
      const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override;

  int64_t expandIndex() const { return mExpandIndex; }
  int64_t expandedItems() const { return mExpandedItems; }
  const std::vector<oZFeatureCatalogue::Features>& toolDetails() const { return mToolDetails; }
  std::shared_ptr<KPToolsBottomStripDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPToolsBottomStripDelegate>& delegate) { delegate_ = delegate; }

 protected:
  KPToolsBottomStrip() = default;
  void loadView() override;
  void viewDidLoad() override;
  void viewWillLayoutSubviews();

 private:
  bool isCategoryItem(int64_t item) const;
  int64_t categoryForItem(int64_t item) const;
  int64_t featureCount(int64_t category) const;
  void scrollToCentre(const plat::ui::IndexPath& indexPath);

  int64_t mExpandIndex = -1;
  int64_t mExpandedItems = 0;
  std::vector<std::string> mToolNames;
  std::vector<std::string> mIconNames;
  std::vector<oZFeatureCatalogue::Features> mToolDetails;
  int64_t mCurrentOrientation = 1;
  std::weak_ptr<KPToolsBottomStripDelegate> delegate_;
};
