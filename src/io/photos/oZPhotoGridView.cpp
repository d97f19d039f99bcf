/*
 * Shows one album's photos in a collection view and keeps a caching image manager warm around the
 * visible rows. The first layout builds the manager and the collection view; later layouts resize
 * the cells and the pixel size used for requests. Album answers hop to the main queue, replace the
 * fetched result and reload. Cells then ask for thumbnails by item number, which assetForItem maps
 * onto the result in reverse. When scrolling rests, the preheat window is compared with the
 * previous one and the position is stored in process-wide variables, where a later grid can find
 * it.
 */
#include "io/photos/oZPhotoGridView.h"

#include <algorithm>
#include <cmath>

#include "core/oZCommon.h"
#include "io/photos/KPAlbum.h"
#include "io/photos/YBGridViewCell.h"
#include "io/photos/oZPhotoBrowserViewDelegate.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/photos/CachingImageManager.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/ImageView.h"

using plat::Rect;
using plat::photos::Asset;
using plat::ui::CollectionView;
using plat::ui::IndexPath;

namespace {

// In force until the first layout replaces it with the real cell size in pixels.
constexpr plat::Size kStartThumbnailSize{198, 198};
// Process-wide, main thread only.
plat::Size gThumbnailSize = kStartThumbnailSize;
// These two outlive any single grid. They are written when scrolling rests and on ordinary
// layouts, and read by the layout that follows scrollToLastPosition.
plat::Point gRememberedOffset;
int64_t gRememberedTopItem = 0;

// The comparisons are strict, so rectangles that merely share an edge do not intersect, and
// neither does the zero rectangle left by a reset with a window that starts at x = 0.
bool intersects(const Rect& a, const Rect& b) {
  return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// Takes the x range of `across` and accepts the two y values in either order, so the height is
// never negative.
Rect band(const Rect& across, double y0, double y1) {
  return {across.x(), std::min(y0, y1), across.width(), std::abs(y1 - y0)};
}

}  // namespace

// On a phone 375 wide, the expected cell is 93.75, giving 4 columns. The side is (375 - 2 * 3) / 4
// = 92 after integer division, and the 7 points left over are shared by 3 gaps as a line spacing
// of about 2.33. On a wider screen of 1024, an eighth is 128, raised to 160, which gives 6 columns
// of 169 and a spacing of 2.
oZPhotoGridView::Metrics oZPhotoGridView::metricsForWidth(double width, bool phone) {
  const double expected = phone ? width / 4 : std::clamp(width / 8, 160.0, 180.0);
  // At least two columns, because the spacing below divides by columns - 1.
  const int columns =
      std::max(2, static_cast<int>(std::floor(static_cast<float>(width) / static_cast<float>(expected))));
  // The sum is cut to a whole number before the integer division, so the cells never add up to
  // more than the width.
  const int side = static_cast<int>(width - kMinimumInteritemSpacing * (columns - 1)) / columns;
  return {columns, static_cast<double>(side), (width - side * columns) / (columns - 1)};
}

// Only vertical movement is considered; both kinds of band use the x range of `newRect`. Moving
// from y 0...100 to 50...150 adds 100...150 and removes 0...50. A window that grows at both ends
// yields two added bands and no removed one.
oZPhotoGridView::PreheatDifference oZPhotoGridView::computeDifferenceBetweenRects(const Rect& oldRect,
                                                                                  const Rect& newRect) {
  PreheatDifference difference;
  // Without overlap the whole new window is added and the whole old one removed. The first update
  // after a reset comes this way, with an empty old rectangle that assetsInRects skips.
  if (!intersects(oldRect, newRect)) {
    difference.added.push_back(newRect);
    difference.removed.push_back(oldRect);
    return difference;
  }
  if (newRect.maxY() > oldRect.maxY())
    difference.added.push_back(band(newRect, oldRect.maxY(), newRect.maxY()));
  if (newRect.minY() < oldRect.minY())
    difference.added.push_back(band(newRect, newRect.minY(), oldRect.minY()));
  if (newRect.maxY() < oldRect.maxY())
    difference.removed.push_back(band(newRect, newRect.maxY(), oldRect.maxY()));
  if (newRect.minY() > oldRect.minY())
    difference.removed.push_back(band(newRect, oldRect.minY(), newRect.minY()));
  return difference;
}

plat::Size oZPhotoGridView::thumbnailSize() {
  return gThumbnailSize;
}

plat::Point oZPhotoGridView::rememberedOffset() {
  return gRememberedOffset;
}

int64_t oZPhotoGridView::rememberedTopItem() {
  return gRememberedTopItem;
}

// The manager is null if the grid was never laid out.
oZPhotoGridView::~oZPhotoGridView() {
  if (imageManager_) imageManager_->stopCachingImagesForAllAssets();
}

// Returns a counted copy, so the album stays alive for the caller after the lock is released, even
// if setAlbum replaces it meanwhile.
std::shared_ptr<KPAlbum> oZPhotoGridView::album() const {
  std::lock_guard lock(albumMutex_);
  return album_;
}

// Swaps the album and nothing more; the photos on screen stay until reloadPhotos is called and
// answered.
void oZPhotoGridView::setAlbum(std::shared_ptr<KPAlbum> album) {
  std::lock_guard lock(albumMutex_);
  album_ = std::move(album);
}

// Runs on each layout. The part above the imageManager_ check follows the current bounds; the part
// below it happens once.
void oZPhotoGridView::initialize() {
  expectedCellSize_ =
      oZCommon::isInterfaceiPhone() ? bounds().width() / 4 : std::clamp(bounds().width() / 8, 160.0, 180.0);
  // Has to precede the creation of the collection view, which is given flowLayout_.
  updateFlowLayoutForSize(bounds().size);
  if (imageManager_) return;
  imageManager_ = std::make_shared<plat::photos::CachingImageManager>(plat::photos::PhotoLibrary::shared(),
                                                                      plat::DispatchQueue::main());
  resetCachedAssets();
  collectionView_ = View::make<CollectionView>(bounds(), flowLayout_);
  gThumbnailSize = kStartThumbnailSize;
  collectionView_->setAllowsMultipleSelection(false);
  collectionView_->setContentInset({0, 0, kBottomInset, 0});
  collectionView_->setBackgroundColor(plat::graphics::Color::fromBytes(28, 28, 28));
  // The collection view is owned by this grid, so the factory never outlives it.
  collectionView_->registerCellFactoryForReuseIdentifier([] { return View::make<YBGridViewCell>(); },
                                                         YBGridViewCell::kReuseIdentifier);
  // shared_from_this needs an owning shared_ptr, which does not exist yet in a constructor; by the
  // first layout it does.
  auto self = std::static_pointer_cast<oZPhotoGridView>(shared_from_this());
  collectionView_->setDelegate(self);
  collectionView_->setDataSource(self);
  collectionView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                       plat::ui::AutoresizingFlexibleHeight);
  addSubview(collectionView_);
}

// Changes the one layout object in place, so the collection view and assetsInRects keep working
// from the same geometry.
void oZPhotoGridView::updateFlowLayoutForSize(plat::Size size) {
  if (!flowLayout_) flowLayout_ = std::make_shared<plat::ui::CollectionViewFlowLayout>();
  const Metrics metrics = metricsForWidth(size.width, oZCommon::isInterfaceiPhone());
  flowLayout_->setMinimumInteritemSpacing(kMinimumInteritemSpacing);
  flowLayout_->setItemSize({metrics.side, metrics.side});
  flowLayout_->setMinimumLineSpacing(metrics.lineSpacing);
}

void oZPhotoGridView::layoutSubviews() {
  View::layoutSubviews();
  // Comes first because the lines below use flowLayout_ and collectionView_ without a check.
  initialize();
  flowLayout_->invalidateLayout();
  const double scale = plat::DeviceProfile::current().screenScale;
  // Requests are sized in pixels, not points: a 92-point cell at a screen scale of 3 asks for 276
  // by 276.
  gThumbnailSize = {scale * flowLayout_->itemSize().width, scale * flowLayout_->itemSize().height};
  // An ordinary layout records the current offset. When a restore is pending this is passed over,
  // so the remembered offset is not overwritten before it is used.
  if (!needsScrollToTop_) {
    gRememberedOffset = collectionView_->contentOffset();
    return;
  }
  // Despite its name, the flag asks for the remembered offset, not for the top. It is spent here
  // whether or not the offset is applied.
  needsScrollToTop_ = false;
  // The offset is applied only if the remembered item still exists; with no assets even item 0
  // fails the test.
  if (gRememberedTopItem < static_cast<int64_t>(fetchedAssets_.count())) {
    collectionView_->setContentOffset(gRememberedOffset);
  }
}

// Does nothing without an album. The callback holds the grid weakly, so a pending query does not
// keep a closed grid alive.
void oZPhotoGridView::reloadPhotos() {
  const auto shown = album();
  if (!shown) return;
  std::weak_ptr<oZPhotoGridView> weak = std::static_pointer_cast<oZPhotoGridView>(shared_from_this());
  shown->queryAssetsWithResultBlock([weak](const std::shared_ptr<KPAlbum>& answered, const Assets& assets) {
    auto self = weak.lock();
    // A late answer for an album that was replaced meanwhile.
    if (!self || self->album() != answered) return;
    self->reloadPhotosWithResult(assets);
  });
}

// Can be called from any queue: the result is captured by value and the members are touched on the
// main queue only.
void oZPhotoGridView::reloadPhotosWithResult(const Assets& result) {
  std::weak_ptr<oZPhotoGridView> weak = std::static_pointer_cast<oZPhotoGridView>(shared_from_this());
  plat::DispatchQueue::main().async([weak, result] {
    auto self = weak.lock();
    if (!self) return;
    // Reset before the result is swapped. Otherwise the next update would turn the old window into
    // item numbers and look those up in the new result, stopping the wrong assets.
    self->resetCachedAssets();
    self->fetchedAssets_ = result;
    // Before the first layout there is no collection view yet; it loads then.
    if (self->collectionView_) self->collectionView_->reloadData();
    gRememberedTopItem = 0;
  });
}

// With 10 assets, item 0 gives index 9 and item 9 gives index 0. An item outside the range gives
// null, which callers treat as nothing to show, cache or select.
std::shared_ptr<const Asset> oZPhotoGridView::assetForItem(int64_t item) const {
  const auto count = static_cast<int64_t>(fetchedAssets_.count());
  if (item < 0 || item >= count) return nullptr;
  return fetchedAssets_.objectAtIndex(static_cast<size_t>(count - 1 - item));
}

int64_t oZPhotoGridView::collectionViewNumberOfItemsInSection(CollectionView&, int64_t) {
  return static_cast<int64_t>(fetchedAssets_.count());
}

std::shared_ptr<plat::ui::CollectionViewCell> oZPhotoGridView::collectionViewCellForItemAtIndexPath(
    CollectionView& collectionView, const IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<YBGridViewCell>(
      collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(YBGridViewCell::kReuseIdentifier,
                                                                        indexPath));
  const auto asset = assetForItem(indexPath.item);
  // Attempts count from 1, so the limit is also the total number of requests.
  loadCell(cell, asset, 1, kMaximumAttempts);
  cell->bind(asset);
  // A reused cell may still carry the selection of its former item.
  cell->setSelected(false);
  return cell;
}

// Starts one thumbnail request for the cell and, when an answer has no image, calls itself with
// the next attempt number. The asset is passed along, so a retry does not depend on item numbers
// that a reload may have changed.
void oZPhotoGridView::loadCell(const std::shared_ptr<YBGridViewCell>& cell,
                               const std::shared_ptr<const Asset>& asset, int attempt, int maxAttempts) {
  if (cell->requestID() != plat::photos::kInvalidImageRequestId)
    imageManager_->cancelImageRequest(cell->requestID());
  // Clears the previous photo first, so a reused cell does not show it while the new request runs
  // or when there is no asset.
  cell->imageView()->setImage({});
  if (!asset) return;
  plat::photos::ImageRequestOptions options;
  options.deliveryMode = plat::photos::ImageRequestDeliveryMode::Opportunistic;
  options.resizeMode = plat::photos::ImageRequestResizeMode::Fast;
  options.networkAccessAllowed = true;
  std::weak_ptr<oZPhotoGridView> weakSelf = std::static_pointer_cast<oZPhotoGridView>(shared_from_this());
  // Weak as well: a pending request must not keep a discarded cell alive.
  std::weak_ptr<YBGridViewCell> weakCell = cell;
  // The manager answers on the main queue; the identifier tells a reused
  // cell's stale answers apart.
  auto requestId = std::make_shared<plat::photos::ImageRequestId>(plat::photos::kInvalidImageRequestId);
  *requestId = imageManager_->requestImageForAsset(
      asset, {gThumbnailSize.width, gThumbnailSize.height}, plat::photos::ImageContentMode::AspectFill,
      options,
      [weakSelf, weakCell, asset, attempt, maxAttempts, requestId](std::optional<plat::graphics::Image> image,
                                                                   const plat::Value& info) {
        auto self = weakSelf.lock();
        auto target = weakCell.lock();
        // The identifier is known only once the request call has returned, after the handler was
        // built, so the handler reads it through the shared box.
        if (!self || !target || target->requestID() != *requestId) return;
        // Any image is accepted, and a further answer to the same request may replace it. With a
        // limit of 5, an empty answer to attempt 4 leads to attempt 5, and an empty answer to
        // attempt 5 leaves the cell blank.
        if (image || attempt >= maxAttempts) {
          target->imageView()->setImage(image.value_or(plat::graphics::Image{}));
          const auto* inCloud = info.find(std::string(plat::photos::kImageResultIsInCloudKey));
          target->cloudIcon()->setAlpha(inCloud && inCloud->asBool() ? 1 : 0);
          return;
        }
        // This request has been answered, so its identifier is cleared; loadCell would otherwise
        // try to cancel it.
        target->setRequestID(plat::photos::kInvalidImageRequestId);
        self->loadCell(target, asset, attempt + 1, maxAttempts);
      });
  cell->setRequestID(*requestId);
}

void oZPhotoGridView::collectionViewDidEndDisplayingCellForItemAtIndexPath(CollectionView&,
                                                                           plat::ui::CollectionViewCell& cell,
                                                                           const IndexPath&) {
  auto* grid = dynamic_cast<YBGridViewCell*>(&cell);
  // The cell has left the screen, so its pending thumbnail is no longer wanted.
  if (grid && imageManager_) imageManager_->cancelImageRequest(grid->requestID());
}

void oZPhotoGridView::collectionViewDidSelectItemAtIndexPath(CollectionView& collectionView,
                                                             const IndexPath& indexPath) {
  auto d = delegate();
  const auto asset = assetForItem(indexPath.item);
  // A tap on an item that no longer maps to an asset is dropped. The cell pointer is held by a
  // temporary for the length of this call, so a delegate should not store it.
  if (d && asset) d->assetSelectedFromView(asset, collectionView.cellForItemAtIndexPath(indexPath).get());
}

void oZPhotoGridView::scrollViewDidEndDraggingWillDecelerate(plat::ui::ScrollView&, bool decelerate) {
  // While the grid still glides, scrollViewDidEndDecelerating does this work, so it is done once
  // per gesture, at the resting position.
  if (decelerate) return;
  updateCachedAssets();
  rememberAsset();
}

void oZPhotoGridView::scrollViewDidEndDecelerating(plat::ui::ScrollView&) {
  updateCachedAssets();
  rememberAsset();
}

// Clearing the rectangle along with the cache keeps the two in step: the next update sees an empty
// old window and preheats the whole new one.
void oZPhotoGridView::resetCachedAssets() {
  if (imageManager_) imageManager_->stopCachingImagesForAllAssets();
  previousPreheatRect_ = {};
}

void oZPhotoGridView::updateCachedAssets() {
  if (!collectionView_) return;
  const Rect visible = collectionView_->bounds();
  // A scroll view's bounds origin is its content offset. At offset 1000 with a height of 600, the
  // window runs from 700 to 1900, 300 beyond each edge.
  const Rect preheat{visible.x(), visible.y() - visible.height() / 2, visible.width(), visible.height() * 2};
  // A height of 600 needs a move of more than 200. After a reset at offset 0 the centre is 300
  // against 0, so the first update passes.
  if (std::abs(preheat.midY() - previousPreheatRect_.midY()) <= visible.height() / 3) return;
  const PreheatDifference difference = computeDifferenceBetweenRects(previousPreheatRect_, preheat);
  const plat::photos::ImageTargetSize size{gThumbnailSize.width, gThumbnailSize.height};
  const auto added = assetsInRects(difference.added);
  const auto removed = assetsInRects(difference.removed);
  if (!added.empty())
    imageManager_->startCachingImagesForAssets(added, size, plat::photos::ImageContentMode::AspectFill, {});
  if (!removed.empty())
    imageManager_->stopCachingImagesForAssets(removed, size, plat::photos::ImageContentMode::AspectFill, {});
  // Stored only when an update was made, so several small scrolls add up until they pass the
  // threshold.
  previousPreheatRect_ = preheat;
}

// Uses the layout's geometry rather than live cells, so it also finds items that are off screen.
std::vector<std::shared_ptr<const Asset>> oZPhotoGridView::assetsInRects(const std::vector<Rect>& rects) {
  std::vector<std::shared_ptr<const Asset>> assets;
  for (const Rect& rect : rects) {
    if (rect.isEmpty()) continue;
    for (const auto& attributes : flowLayout_->layoutAttributesForElementsInRect(rect)) {
      if (auto asset = assetForItem(attributes.indexPath.item)) assets.push_back(asset);
    }
  }
  return assets;
}

void oZPhotoGridView::rememberAsset() {
  const auto visible = collectionView_->indexPathsForVisibleItems();
  if (!visible.empty()) {
    // The minimum is searched for because the visible paths are not assumed to be sorted. If none
    // are visible, the earlier item is kept while the offset is still updated.
    gRememberedTopItem = std::min_element(visible.begin(), visible.end(), [](const auto& a, const auto& b) {
                           return a.item < b.item;
                         })->item;
  }
  gRememberedOffset = collectionView_->contentOffset();
}
