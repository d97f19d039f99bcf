#pragma once

// The asset grid of the Photos source: one album's photos as square
// thumbnails, the album's last asset first, from a caching image manager
// that is preheated for half a screen above and below the visible rows when
// scrolling comes to rest. Cloud-only thumbnails are asked for again at once,
// up to five requests. The scroll position is remembered for the run of the
// process. Main thread, except where album answers arrive.

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/photos/FetchResult.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/View.h"

namespace plat::photos {
class Asset;
class CachingImageManager;
}  // namespace plat::photos
namespace plat::ui {
class CollectionViewFlowLayout;
}

class KPAlbum;
class YBGridViewCell;
class oZPhotoBrowserViewDelegate;

class oZPhotoGridView : public plat::ui::View,
                        public plat::ui::CollectionViewDataSource,
                        public plat::ui::CollectionViewDelegate {
 public:
  using Assets = plat::photos::FetchResult<plat::photos::Asset>;
  static constexpr double kMinimumInteritemSpacing = 2;
  // Keeps the last row clear of the album strip.
  static constexpr double kBottomInset = 110;
  static constexpr int kMaximumAttempts = 5;

  struct Metrics {
    int columns = 0;
    double side = 0;
    double lineSpacing = 0;
  };
  // Columns and spacing for a width: a quarter of it per column on a phone,
  // an eighth clamped to 160...180 points elsewhere.
  static Metrics metricsForWidth(double width, bool phone);

  struct PreheatDifference {
    std::vector<plat::Rect> added;
    std::vector<plat::Rect> removed;
  };
  // The bands a move from `oldRect` to `newRect` uncovers and leaves.
  static PreheatDifference computeDifferenceBetweenRects(const plat::Rect& oldRect,
                                                         const plat::Rect& newRect);

  // Process-wide: the pixel size of every thumbnail request, and the
  // position restored by scrollToLastPosition.
  static plat::Size thumbnailSize();
  static plat::Point rememberedOffset();
  static int64_t rememberedTopItem();

  ~oZPhotoGridView() override;

  std::shared_ptr<KPAlbum> album() const;
  void setAlbum(std::shared_ptr<KPAlbum> album);
  std::shared_ptr<oZPhotoBrowserViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<oZPhotoBrowserViewDelegate>& delegate) { delegate_ = delegate; }
  const std::shared_ptr<plat::ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<plat::photos::CachingImageManager>& imageManager() const { return imageManager_; }
  const Assets& fetchedAssets() const { return fetchedAssets_; }
  plat::Rect previousPreheatRect() const { return previousPreheatRect_; }

  void scrollToLastPosition() { needsScrollToTop_ = true; }
  void reloadPhotos();
  void reloadPhotosWithResult(const Assets& result);
  void updateCachedAssets();
  void resetCachedAssets();
  // The asset item `item` shows: the album's order reversed.
  std::shared_ptr<const plat::photos::Asset> assetForItem(int64_t item) const;

  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidEndDisplayingCellForItemAtIndexPath(plat::ui::CollectionView&,
                                                            plat::ui::CollectionViewCell& cell,
                                                            const plat::ui::IndexPath&) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override;
  void scrollViewDidEndDraggingWillDecelerate(plat::ui::ScrollView&, bool decelerate) override;
  void scrollViewDidEndDecelerating(plat::ui::ScrollView&) override;

 protected:
  using View::View;
  oZPhotoGridView() = default;
  void layoutSubviews() override;

 private:
  void initialize();
  void updateFlowLayoutForSize(plat::Size size);
  void loadCell(const std::shared_ptr<YBGridViewCell>& cell,
                const std::shared_ptr<const plat::photos::Asset>& asset, int attempt, int maxAttempts);
  std::vector<std::shared_ptr<const plat::photos::Asset>> assetsInRects(const std::vector<plat::Rect>& rects);
  void rememberAsset();

  double expectedCellSize_ = 0;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> flowLayout_;
  mutable std::mutex albumMutex_;
  std::shared_ptr<KPAlbum> album_;
  std::weak_ptr<oZPhotoBrowserViewDelegate> delegate_;
  std::shared_ptr<plat::ui::CollectionView> collectionView_;
  std::shared_ptr<plat::photos::CachingImageManager> imageManager_;
  Assets fetchedAssets_;
  plat::Rect previousPreheatRect_;
  bool needsScrollToTop_ = false;
};
