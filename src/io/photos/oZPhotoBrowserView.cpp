/*
 * Joins the album strip and the photo grid and keeps them fed from the album service. Creation
 * subscribes to library changes and asks for the albums; strip and grid are made only when that
 * answer arrives, so other methods must expect them to be null until then. Later events fetch the
 * list afresh, hop to the main queue and go through showAlbum. The chosen index lives outside the
 * instance, so a browser made later in the same run opens the grid on it.
 */
#include "io/photos/oZPhotoBrowserView.h"

#include "io/photos/KPAlbum.h"
#include "io/photos/KPPhotoLibraryManager.h"
#include "io/photos/oZPhotoAlbumListView.h"
#include "io/photos/oZPhotoGridView.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"

using plat::Rect;

namespace {
// Main thread only.
int64_t gRememberedAlbumIndex = 0;
}  // namespace

int64_t oZPhotoBrowserView::rememberedAlbumIndex() {
  return gRememberedAlbumIndex;
}

void oZPhotoBrowserView::setRememberedAlbumIndex(int64_t index) {
  gRememberedAlbumIndex = index;
}

oZPhotoBrowserView::~oZPhotoBrowserView() {
  plat::NotificationCenter::defaultCenter().removeObserver(this);
}

void oZPhotoBrowserView::didMake() {
  View::didMake();
  // Started here and not in a constructor, because initialize needs shared_from_this, which works
  // only once a shared pointer owns the view.
  initialize();
}

void oZPhotoBrowserView::setDelegate(const std::shared_ptr<oZPhotoBrowserViewDelegate>& delegate) {
  delegate_ = delegate;
  // A delegate set before the grid exists is just stored; initializeWithAlbums hands it to the
  // grid later.
  if (grid_) grid_->setDelegate(delegate);
}

void oZPhotoBrowserView::initialize() {
  std::weak_ptr<oZPhotoBrowserView> weak = std::static_pointer_cast<oZPhotoBrowserView>(shared_from_this());
  plat::NotificationCenter::defaultCenter().addObserver(
      this, KPPhotoLibraryManager::albumChangedNotification(), nullptr, [weak](const plat::Notification&) {
        if (auto self = weak.lock()) self->onAlbumChanged();
      });
  KPPhotoLibraryManager::shared()->queryAlbumsWithResultBlock(
      [weak](const KPPhotoLibraryManager::Albums& albums) {
        plat::DispatchQueue::main().async([weak, albums] {
          if (auto self = weak.lock()) self->initializeWithAlbums(albums);
        });
      });
}

void oZPhotoBrowserView::initializeWithAlbums(const std::vector<std::shared_ptr<KPAlbum>>& albums) {
  setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
  setBackgroundColor(plat::graphics::Color::clear());
  const Rect b = bounds();
  // The strip is pinned to the bottom edge: in a view 600 high it starts at y 490 and takes the
  // last 110 points.
  albumList_ =
      View::make<oZPhotoAlbumListView>(Rect{b.x(), b.height() - kStripHeight, b.width(), kStripHeight});
  albumList_->setDelegate(std::static_pointer_cast<oZPhotoBrowserView>(shared_from_this()));
  albumList_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                  plat::ui::AutoresizingFlexibleTopMargin);
  albumList_->setShadowColor(plat::graphics::Color::black());
  albumList_->setShadowRadius(10);
  albumList_->setShadowOffset({0, 0});
  albumList_->setShadowOpacity(1);
  addSubview(albumList_);

  // The list may have shrunk since the index was stored: a remembered 4 with only 3 albums falls
  // back to 0. An empty list also gives 0, which showAlbum then treats as out of range.
  if (gRememberedAlbumIndex >= static_cast<int64_t>(albums.size())) gRememberedAlbumIndex = 0;
  grid_ = View::make<oZPhotoGridView>(b);
  grid_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
  grid_->setAlpha(1);
  grid_->setDelegate(delegate());
  // The grid takes the full bounds, so it has to lie below the strip, which would otherwise be
  // covered.
  insertSubviewBelowSubview(grid_, albumList_);
  showAlbum(albums, gRememberedAlbumIndex);
}

// With no album at all the grid is emptied rather than left on a stale one.
void oZPhotoBrowserView::showAlbum(const std::vector<std::shared_ptr<KPAlbum>>& albums, int64_t index) {
  // The sign is checked first, as a negative index would turn into a huge one in the size_t cast
  // below.
  if (index < 0 || index >= static_cast<int64_t>(albums.size())) {
    grid_->setAlbum(nullptr);
    grid_->reloadPhotosWithResult({});
    return;
  }
  grid_->setAlbum(albums[static_cast<size_t>(index)]);
  grid_->reloadPhotos();
}

void oZPhotoBrowserView::scrollToLastPosition() {
  if (grid_) grid_->scrollToLastPosition();
}

void oZPhotoBrowserView::photoAlbumSelected(int64_t index) {
  // Stored before the query, so the choice is remembered even if this view is gone when the answer
  // comes.
  gRememberedAlbumIndex = index;
  std::weak_ptr<oZPhotoBrowserView> weak = std::static_pointer_cast<oZPhotoBrowserView>(shared_from_this());
  KPPhotoLibraryManager::shared()->queryAlbumsWithResultBlock(
      [weak, index](const KPPhotoLibraryManager::Albums& albums) {
        plat::DispatchQueue::main().async([weak, index, albums] {
          auto self = weak.lock();
          // An index that no longer names an album is ignored.
          if (!self || !self->grid_ || index >= static_cast<int64_t>(albums.size())) return;
          self->showAlbum(albums, index);
        });
      });
}

void oZPhotoBrowserView::onAlbumChanged() {
  std::weak_ptr<oZPhotoBrowserView> weak = std::static_pointer_cast<oZPhotoBrowserView>(shared_from_this());
  KPPhotoLibraryManager::shared()->queryAlbumsWithResultBlock(
      [weak](const KPPhotoLibraryManager::Albums& albums) {
        plat::DispatchQueue::main().async([weak, albums] {
          auto self = weak.lock();
          if (!self || !self->grid_) return;
          // Read on the main queue when the answer arrives, so an album picked while the query ran
          // is the one that is kept.
          const auto shown = self->grid_->album();
          int64_t index = 0;
          for (size_t i = 0; shown && i < albums.size(); ++i) {
            // Matched by identifier, because a fresh list may hold new objects for the same
            // albums. If an album is inserted ahead of the one shown at 2, the match is found at
            // 3; with no match, or nothing shown, the index stays 0.
            if (albums[i]->identifier() == shown->identifier()) {
              index = static_cast<int64_t>(i);
              break;
            }
          }
          self->showAlbum(albums, index);
          // The strip needs no null check of its own, since initializeWithAlbums makes it before
          // the grid. It queries the list itself and only takes the index from here.
          self->albumList_->reloadAlbumsAndSelect(index);
        });
      });
}
