#pragma once

// The strip of the 25 tile textures ("tile1" ... "tile25") that a text can
// be filled with: an 80-point row across the top-most screen right above
// its caller's panel, one horizontally scrolling line of square thumbnails.
// A tap reports the texture's index and leaves the strip open, so several
// can be tried in turn; a touch anywhere outside fades it out, removes it
// and reports the close. The strip keeps marking the last tapped thumbnail
// for as long as it lives. Main thread only.

#include <cstdint>
#include <memory>

#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "uikit/KPTouchObserverDelegate.h"

namespace plat::ui {
class CollectionView;
class CollectionViewFlowLayout;
}  // namespace plat::ui
class KPTileTextureDelegate;
class KPTouchObserver;

class KPTileTexturePicker : public plat::ui::ViewController,
                            public plat::ui::CollectionViewDataSource,
                            public plat::ui::CollectionViewDelegate,
                            public KPTouchObserverDelegate {
 public:
  static constexpr int32_t kTileCount = 25;
  static constexpr double kHeight = 80;
  static constexpr double kFade = 0.2;
  static constexpr const char* kCellIdentifier = "KPPatternCellIdentifier";
  // Space around the row's items: none above, this much left, below and right.
  static constexpr double kInset = 5;

  // Frames the strip `above` points over the bottom of the top-most screen,
  // across its width, and fades it in.
  void showColorPickerAbove(int above);
  // Clamped to -1 ... 24; -1 marks no thumbnail.
  void setSelectedTile(int32_t index);
  int32_t selectedTile() const { return selectedTile_; }

  std::shared_ptr<KPTileTextureDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPTileTextureDelegate>& delegate) { delegate_ = delegate; }
  const std::shared_ptr<plat::ui::CollectionView>& patternCollectionView() const { return collection_; }
  const std::shared_ptr<plat::ui::CollectionViewFlowLayout>& collectionFlow() const {
    return collectionFlow_;
  }
  const std::shared_ptr<KPTouchObserver>& touchObserver() const { return mTouchObserver; }

  // A new layout for the row's current height (the size is not used).
  void updateFlowLayoutForSize(plat::Size size);

  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& path) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& path) override;
  void touchedOutside(KPTouchObserver& observer) override;

 protected:
  KPTileTexturePicker() = default;
  void loadView() override;
  void viewDidLoad() override;
  // After every layout pass of the strip.
  void viewDidLayoutSubviews();

 private:
  std::shared_ptr<KPTouchObserver> mTouchObserver;
  int32_t selectedTile_ = -1;
  std::weak_ptr<KPTileTextureDelegate> delegate_;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> collectionFlow_;
  std::shared_ptr<plat::ui::CollectionView> collection_;
};
