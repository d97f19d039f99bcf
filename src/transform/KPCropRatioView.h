#pragma once

// The strip of crop entries under the import crop dialog's photo: one row
// of square cells scrolling sideways, free form and eleven fixed ratios
// first, then twenty social-network pixel formats. A cell chosen by touch
// is reported to the delegate; the strip starts on the free entry and
// `reset` returns to it without a report. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/View.h"
#include "transform/KPAspectInfo.h"
#include "transform/KPCropRatioDelegate.h"

class KPCropRatioView : public plat::ui::View,
                        public plat::ui::CollectionViewDataSource,
                        public plat::ui::CollectionViewDelegate {
 public:
  static constexpr const char* kReuseIdentifier = "KPCropRatioCellIdentifier";
  static constexpr double kVerticalInset = 5;
  static constexpr double kLineSpacing = 8;
  // Longest side of the copy of the photo the cells show.
  static constexpr int kThumbnailSide = 256;

  // The 32 entries, in the strip's order.
  static const std::vector<KPAspectInfo>& defaultRatios();

  const std::vector<KPAspectInfo>& ratios() const { return mRatios_; }
  // Back to the free entry, scrolled to the start, without telling the delegate.
  void reset();
  plat::Size cropImageSize() const { return cropImageSize_; }
  // The photo for the thumbnails. A photo larger than a thumbnail is scaled
  // down on a worker and the visible cells show it on a later turn of the
  // main loop (the latest photo's thumbnail wins); a smaller one at once.
  void setCropImage(plat::graphics::Image image);
  // The entry of the selected cell, none when nothing is selected.
  std::optional<KPAspectInfo> selectedAspect() const;
  std::shared_ptr<KPCropRatioDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPCropRatioDelegate>& delegate) { delegate_ = delegate; }
  const std::shared_ptr<plat::ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<plat::ui::View>& separatorView() const { return mSeperatorView_; }

  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) override;
  void collectionViewWillDisplayCellForItemAtIndexPath(plat::ui::CollectionView&,
                                                       plat::ui::CollectionViewCell& cell,
                                                       const plat::ui::IndexPath&) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override;

 protected:
  explicit KPCropRatioView(plat::Rect frame = {});
  void didMake() override;
  void layoutSubviews() override;

 private:
  void selectFirstAnimated(bool animated);

  std::vector<KPAspectInfo> mRatios_ = defaultRatios();
  std::shared_ptr<plat::ui::View> mSeperatorView_;
  void showThumbnail(plat::graphics::Image thumbnail);

  plat::Size cropImageSize_;
  // A small copy of the photo: the cells never scale the full photo.
  plat::graphics::Image thumbnail_;
  uint64_t thumbnailRequest_ = 0;
  std::weak_ptr<KPCropRatioDelegate> delegate_;
  std::shared_ptr<plat::ui::CollectionView> collectionView_;
};
