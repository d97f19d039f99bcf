#pragma once

// The grid of saved masks: square icons of the library's items in listing
// order, in one of two selection modes, 1 (a tap picks one mask and tells
// the delegate) and 2 (taps toggle several, with ticks and wobbling cells).
//
// Icons are read on the grid's own serial queue, the only user of the
// grid's library instance there; a cell re-used before its icon arrives
// drops it (its tag is the request token). Everything else runs on the main
// thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/Forward.h"
#include "platform/ui/View.h"
#include "uikit/KPThumbnailGridCell.h"

class KPMaskBrowserViewDelegate;
class KPMaskGridCell;
class oZMaskLibrary;

class KPMaskGridView : public plat::ui::View,
                       public plat::ui::CollectionViewDataSource,
                       public plat::ui::CollectionViewDelegate {
 public:
  static constexpr const char* kCellIdentifier = "KPMaskGridViewCellIdentifier";
  static constexpr const char* kWobbleAnimationKey = KPThumbnailGridCell::kWobbleAnimationKey;
  static constexpr double kMinimumInteritemSpacing = 2;
  static constexpr double kTabletCellSize = 100;
  static constexpr double kBottomInset = 44;
  static constexpr int kPickOne = 1;
  static constexpr int kSelectSeveral = 2;

  struct Metrics {
    int columns = 1;
    double side = 0;
    double lineSpacing = kMinimumInteritemSpacing;
  };
  // A quarter of the width on a phone, else 100 points.
  static double expectedCellSizeForWidth(double width, bool phone);
  // As many columns as the expected size fits (at least one), whole-point
  // sides after the spacing, rows as far apart as the columns end up. A
  // single column keeps the minimum spacing between rows.
  static Metrics metricsForWidth(double width, double expectedCellSize);
  // The back-and-forth turn of cells in mode 2.
  static std::shared_ptr<plat::ui::KeyframeAnimation> getShakeAnimation();

  ~KPMaskGridView() override;

  std::vector<int32_t> masks() const;
  void setMasks(std::vector<int32_t> masks);
  int selectionMode() const { return selectionMode_; }
  // Clears the selection; mode 2 turns on multiple selection, ticks and wobble.
  void setSelectionMode(int mode);
  // The library indices of the selected cells.
  std::vector<int32_t> selectedMasks() const;
  // A fresh library instance, and every cell made again.
  void reloadData();
  // Removes the selected cells in one animated batch (`masks` must already
  // be the new listing), then runs the completion.
  void deleteSelected(std::function<void()> completion);
  void showWobbleAnimation(bool on);
  bool wobbleAnimationON() const { return wobbleAnimationON_; }

  std::shared_ptr<KPMaskBrowserViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPMaskBrowserViewDelegate>& delegate) { delegate_ = delegate; }
  const std::shared_ptr<plat::ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<plat::ui::CollectionViewFlowLayout>& flowLayout() const { return mFlowLayout; }
  // The cell showing a library index, if one is shown.
  std::shared_ptr<KPMaskGridCell> cellForMask(int32_t maskIndex);

  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) override;
  bool collectionViewShouldSelectItemAtIndexPath(plat::ui::CollectionView&,
                                                 const plat::ui::IndexPath&) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& collectionView,
                                              const plat::ui::IndexPath& indexPath) override;
  void collectionViewWillDisplayCellForItemAtIndexPath(plat::ui::CollectionView&,
                                                       plat::ui::CollectionViewCell& cell,
                                                       const plat::ui::IndexPath&) override;

 protected:
  explicit KPMaskGridView(plat::Rect frame);
  void didMake() override;
  void layoutSubviews() override;

 private:
  void updateFlowLayoutForSize(plat::Size size);
  int32_t maskAtItem(int64_t item) const;
  void loadIcon(const std::shared_ptr<KPMaskGridCell>& cell, int32_t maskIndex);

  mutable std::mutex masksMutex_;
  std::vector<int32_t> masks_;
  std::shared_ptr<oZMaskLibrary> maskLibrary_;
  std::shared_ptr<plat::ui::CollectionView> collectionView_;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> mFlowLayout;
  double mExpectedCellSize = kTabletCellSize;
  plat::Size laidOutSize_;
  plat::DispatchQueue mBackgroundQueue{"MASK_LIB_BACKGROUND"};
  int selectionMode_ = kPickOne;
  bool wobbleAnimationON_ = false;
  std::weak_ptr<KPMaskBrowserViewDelegate> delegate_;
};
