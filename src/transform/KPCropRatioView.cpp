/*
 * Feeds a horizontal collection view from a fixed list of crop entries and shows the same small
 * copy of the photo in each cell. A new photo passes through setCropImage, which shows a small one
 * directly and sends a large one to a worker, and both paths end in showThumbnail. That method
 * updates the cells on screen, while the data source and display callbacks give the stored
 * thumbnail to cells that appear later. An item's index in the collection view is its index in
 * mRatios_, which is how a selection becomes an aspect.
 */
#include "transform/KPCropRatioView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "transform/KPCropRatioCell.h"

using plat::Rect;
using plat::graphics::Color;
using plat::graphics::Image;
using plat::ui::CollectionView;
using plat::ui::IndexPath;

namespace {

// Items are squares whose side is the height of the collection view, so a change of height needs a
// new layout.
std::shared_ptr<plat::ui::CollectionViewFlowLayout> makeLayout(double side) {
  auto layout = std::make_shared<plat::ui::CollectionViewFlowLayout>();
  layout->setScrollDirection(plat::ui::ScrollDirection::Horizontal);
  // Spacing wider than any strip keeps the items in one row.
  layout->setMinimumInteritemSpacing(10000);
  layout->setMinimumLineSpacing(KPCropRatioView::kLineSpacing);
  layout->setItemSize({side, side});
  return layout;
}

// Scales the longest side to kThumbnailSide and keeps the proportions: 4000 by 3000 has a factor
// of 0.064 and becomes 256 by 192. The lower bound of 1 matters for extreme shapes, as 10000 by 10
// would otherwise round to a height of 0. If no bitmap can be made, the photo itself is returned
// at full size.
Image thumbnailOf(const Image& photo) {
  if (photo.isEmpty()) return {};
  const double longest = std::max(photo.pixelWidth(), photo.pixelHeight());
  if (longest <= KPCropRatioView::kThumbnailSide) return photo;
  const double factor = KPCropRatioView::kThumbnailSide / longest;
  const int width = std::max(1, static_cast<int>(std::lround(photo.pixelWidth() * factor)));
  const int height = std::max(1, static_cast<int>(std::lround(photo.pixelHeight() * factor)));
  auto context = plat::graphics::BitmapContext::create(width, height);
  if (!context) return photo;
  context->setInterpolationQuality(plat::graphics::InterpolationQuality::High);
  context->drawImage(photo.withScale(1), {0, 0, double(width), double(height)});
  return context->makeImage();
}

KPAspectInfo format(double width, double height, const char* name, const char* icon) {
  return {width, height, KPAspectInfo::kTypePixelFormat, name, icon};
}

}  // namespace

// The free entry has to stay first, because selectFirstAnimated picks item 0 for the initial state
// and for a reset. The list is built on the first call, and each strip starts with its own copy.
const std::vector<KPAspectInfo>& KPCropRatioView::defaultRatios() {
  static const std::vector<KPAspectInfo> ratios{
      {0, 0},
      {1, 1},
      {5, 4},
      {4, 3},
      {3, 2},
      {16, 10},
      {16, 9},
      {4, 5},
      {3, 4},
      {2, 3},
      {10, 16},
      {9, 16},
      format(320, 320, "Profile", "aspectInstagram"),
      format(1080, 566, "Landscape", "aspectInstagram"),
      format(1080, 1350, "Portrait", "aspectInstagram"),
      format(1080, 1080, "Square", "aspectInstagram"),
      format(2048, 2048, "Profile", "aspectFacebook"),
      format(2037, 754, "Cover", "aspectFacebook"),
      format(1958, 745, "Page", "aspectFacebook"),
      format(1640, 922, "Group", "aspectFacebook"),
      format(400, 400, "Profile", "aspectTwitter"),
      format(1500, 500, "Header", "aspectTwitter"),
      format(800, 800, "Profile", "aspectYouTube"),
      format(2560, 1440, "Cover", "aspectYouTube"),
      format(1280, 720, "Thumbnail", "aspectYouTube"),
      format(400, 400, "Profile", "aspectLinkedin"),
      format(1584, 396, "Cover", "aspectLinkedin"),
      format(600, 600, "Profile", "aspectPinterest"),
      format(800, 450, "Cover", "aspectPinterest"),
      format(500, 500, "Profile", "aspectWhatsApp"),
      format(128, 128, "Profile", "aspectTumblr"),
      format(3000, 1055, "Header", "aspectTumblr"),
  };
  return ratios;
}

KPCropRatioView::KPCropRatioView(Rect frame) : View(frame) {
  const Rect b = bounds();
  mSeperatorView_ = View::make<View>(Rect{0, 0, b.width(), 1});
  mSeperatorView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                       plat::ui::AutoresizingFlexibleBottomMargin);
  mSeperatorView_->setBackgroundColor(Color::white(0.05));
  addSubview(mSeperatorView_);

  const double height = b.height() - 2 * kVerticalInset;
  collectionView_ =
      View::make<CollectionView>(Rect{0, kVerticalInset, b.width(), height}, makeLayout(height));
  collectionView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                       plat::ui::AutoresizingFlexibleHeight);
  // The collection view is owned by this strip, so the factory never outlives it.
  collectionView_->registerCellFactoryForReuseIdentifier([] { return View::make<KPCropRatioCell>(); },
                                                         kReuseIdentifier);
  collectionView_->setContentInset({});
  collectionView_->setBackgroundColor(Color::clear());
  collectionView_->setShowsHorizontalScrollIndicator(false);
  addSubview(collectionView_);
}

// shared_from_this needs an owning shared pointer, which doesn't exist yet inside the constructor,
// so the strip makes itself data source and delegate here. The first selection comes last because
// it needs the items the data source supplies.
void KPCropRatioView::didMake() {
  View::didMake();
  auto self = std::static_pointer_cast<KPCropRatioView>(shared_from_this());
  collectionView_->setDataSource(self);
  collectionView_->setDelegate(self);
  selectFirstAnimated(false);
}

void KPCropRatioView::layoutSubviews() {
  const double side = collectionView_->bounds().height();
  auto* current =
      dynamic_cast<plat::ui::CollectionViewFlowLayout*>(collectionView_->collectionViewLayout().get());
  // Leaving early when the side already fits avoids replacing the layout at each pass. Only a
  // changed height goes on to build a new one.
  if (current && current->itemSize() == plat::Size{side, side}) return;
  if (current) current->invalidateLayout();
  collectionView_->setCollectionViewLayout(makeLayout(side));
}

void KPCropRatioView::selectFirstAnimated(bool animated) {
  collectionView_->selectItemAtIndexPathAnimatedScrollPosition(IndexPath::forItemInSection(0, 0), animated,
                                                               plat::ui::ScrollPositionLeft);
}

void KPCropRatioView::reset() {
  selectFirstAnimated(true);
}

void KPCropRatioView::setCropImage(Image image) {
  cropImageSize_ = image.size();
  // Counted for small photos too, so that a slower, older request becomes stale. If photo 1 is
  // still being scaled when the small photo 2 is shown, photo 1's result arrives with number 1
  // against a count of 2 and is dropped.
  const uint64_t request = ++thumbnailRequest_;
  if (std::max(image.pixelWidth(), image.pixelHeight()) <= kThumbnailSide) {
    showThumbnail(std::move(image));
    return;
  }
  // Scaling a camera's photo down takes the main loop a second or more.
  std::weak_ptr<KPCropRatioView> weakSelf = std::static_pointer_cast<KPCropRatioView>(shared_from_this());
  plat::DispatchQueue::global().async([weakSelf, request, photo = std::move(image)] {
    // The capture's initialiser runs while the worker builds this block, so the scaling happens
    // there and the main queue only receives the finished thumbnail.
    plat::DispatchQueue::main().async([weakSelf, request, thumbnail = thumbnailOf(photo)]() mutable {
      const auto self = weakSelf.lock();
      if (self && self->thumbnailRequest_ == request) self->showThumbnail(std::move(thumbnail));
    });
  });
}

void KPCropRatioView::showThumbnail(Image thumbnail) {
  thumbnail_ = std::move(thumbnail);
  // Only visible cells are touched here. The others take thumbnail_ when they are dequeued or
  // about to be displayed.
  for (const auto& cell : collectionView_->visibleCells()) {
    if (auto ratioCell = std::dynamic_pointer_cast<KPCropRatioCell>(cell)) ratioCell->setImage(thumbnail_);
  }
}

std::optional<KPAspectInfo> KPCropRatioView::selectedAspect() const {
  const auto selected = collectionView_->indexPathsForSelectedItems();
  if (selected.empty()) return std::nullopt;
  return mRatios_.at(static_cast<size_t>(selected.front().item));
}

int64_t KPCropRatioView::collectionViewNumberOfItemsInSection(CollectionView&, int64_t) {
  return static_cast<int64_t>(mRatios_.size());
}

std::shared_ptr<plat::ui::CollectionViewCell> KPCropRatioView::collectionViewCellForItemAtIndexPath(
    CollectionView& collectionView, const IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<KPCropRatioCell>(
      collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(kReuseIdentifier, indexPath));
  // A dequeued cell may still carry another entry's content, so both the picture and the aspect
  // are set each time.
  cell->setImage(thumbnail_);
  cell->setAspectInfo(mRatios_.at(static_cast<size_t>(indexPath.item)));
  return cell;
}

void KPCropRatioView::collectionViewWillDisplayCellForItemAtIndexPath(CollectionView&,
                                                                      plat::ui::CollectionViewCell& cell,
                                                                      const IndexPath&) {
  // A cell can be prepared before it is visible, and showThumbnail would then miss it. Setting the
  // picture again here covers a thumbnail that changed in between.
  if (auto* ratioCell = dynamic_cast<KPCropRatioCell*>(&cell)) ratioCell->setImage(thumbnail_);
}

void KPCropRatioView::collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath& indexPath) {
  // The delegate is held weakly, so a pick made after it has gone is dropped.
  if (auto d = delegate()) d->cropAspectSelected(mRatios_.at(static_cast<size_t>(indexPath.item)));
}
