/*
 * Keeps a copy of the album service's list and feeds the collection view from it. Once the strip
 * is owned by a shared pointer, it connects the collection view, starts listening for albums that
 * finished loading and asks for the list. Answers and notifications hop to the main queue before
 * they touch the list, and hold the strip weakly so that they cannot keep it alive. A new list
 * reloads the whole strip, while a loaded album redraws just its own cell.
 */
#include "io/photos/oZPhotoAlbumListView.h"

#include <limits>
#include <string>

#include "io/photos/KPAlbum.h"
#include "io/photos/KPPhotoLibraryManager.h"
#include "io/photos/oZAlbumViewCell.h"
#include "io/photos/oZPhotoAlbumListDelegate.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using plat::Rect;
using plat::graphics::Color;
using plat::ui::CollectionView;
using plat::ui::IndexPath;

oZPhotoAlbumListView::oZPhotoAlbumListView(Rect frame) : View(frame) {
  initializeViews();
}

oZPhotoAlbumListView::~oZPhotoAlbumListView() {
  plat::NotificationCenter::defaultCenter().removeObserver(this);
}

// The set-up that needs shared_from_this waits until here, because inside the constructor no
// shared pointer owns the strip yet.
void oZPhotoAlbumListView::didMake() {
  View::didMake();
  auto self = std::static_pointer_cast<oZPhotoAlbumListView>(shared_from_this());
  collectionView_->setDataSource(self);
  collectionView_->setDelegate(self);
  initializePhotoLibrary();
}

void oZPhotoAlbumListView::initializeViews() {
  setBackgroundColor(Color{0.1, 0.1, 0.1, 1});
  separator_ = View::make<View>(Rect{0, 0, bounds().width(), 1});
  separator_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                  plat::ui::AutoresizingFlexibleBottomMargin);
  separator_->setBackgroundColor(Color::white(0.05));
  addSubview(separator_);

  auto layout = std::make_shared<plat::ui::CollectionViewFlowLayout>();
  layout->setScrollDirection(plat::ui::ScrollDirection::Horizontal);
  layout->setItemSize(oZAlbumViewCell::kItemSize);
  layout->setMinimumLineSpacing(kLineSpacing);
  // Wider than any strip: every album stays in one row.
  layout->setMinimumInteritemSpacing(10000);
  collectionView_ = View::make<CollectionView>(bounds(), layout);
  collectionView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                       plat::ui::AutoresizingFlexibleHeight);
  // The collection view is owned by this strip, so the factory never outlives it.
  collectionView_->registerCellFactoryForReuseIdentifier([] { return View::make<oZAlbumViewCell>(); },
                                                         oZAlbumViewCell::kReuseIdentifier);
  collectionView_->setContentInset({});
  collectionView_->setBackgroundColor(Color::clear());
  addSubview(collectionView_);
}

void oZPhotoAlbumListView::initializePhotoLibrary() {
  std::weak_ptr<oZPhotoAlbumListView> weak =
      std::static_pointer_cast<oZPhotoAlbumListView>(shared_from_this());
  // No particular sender is named here; albumLoaded sorts out which albums belong to this strip.
  plat::NotificationCenter::defaultCenter().addObserver(
      this, KPAlbum::assetsLoadedNotification(), nullptr, [weak](const plat::Notification& note) {
        // The list belongs to the main thread: look the album up there.
        plat::DispatchQueue::main().async([weak, album = note.object] {
          if (auto self = weak.lock()) self->albumLoaded(album);
        });
      });
  loadAlbumsAndSelect(0);
}

void oZPhotoAlbumListView::reloadAlbumsAndSelect(int64_t index) {
  loadAlbumsAndSelect(index);
}

// An index outside the new list still stores and reloads it, but selects nothing: with 3 albums, 0
// to 2 select a cell, while -1 and 3 do not.
void oZPhotoAlbumListView::loadAlbumsAndSelect(int64_t index) {
  std::weak_ptr<oZPhotoAlbumListView> weak =
      std::static_pointer_cast<oZPhotoAlbumListView>(shared_from_this());
  KPPhotoLibraryManager::shared()->queryAlbumsWithResultBlock(
      [weak, index](const KPPhotoLibraryManager::Albums& list) {
        // Stored on the main queue just before the reload, so the data source
        // never sees the list half replaced.
        plat::DispatchQueue::main().async([weak, index, list] {
          auto self = weak.lock();
          if (!self) return;
          self->albums_ = list;
          self->collectionView_->reloadData();
          // No album, no selection: an empty strip.
          if (index >= 0 && index < static_cast<int64_t>(list.size())) {
            self->collectionView_->selectItemAtIndexPathAnimatedScrollPosition(
                IndexPath::forItemInSection(index, 0), false, plat::ui::ScrollPositionNone);
          }
        });
      });
}

// The pointer is only compared, never dereferenced, so the album need not be alive any more when
// this runs. An album that is not in the current list is ignored.
void oZPhotoAlbumListView::albumLoaded(const void* album) {
  if (!albums_) return;
  for (size_t i = 0; i < albums_->size(); ++i) {
    if ((*albums_)[i].get() == album) {
      updateAlbumThumb(static_cast<int64_t>(i));
      return;
    }
  }
}

void oZPhotoAlbumListView::updateAlbumThumb(int64_t index) {
  if (!albums_ || index < 0 || index >= static_cast<int64_t>(albums_->size())) return;
  // Read before the reload, because reloading an item can drop its selection; the selection is put
  // back afterwards if it was on this item.
  const auto selected = collectionView_->indexPathsForSelectedItems();
  const auto path = IndexPath::forItemInSection(index, 0);
  collectionView_->reloadItemsAtIndexPaths({path});
  if (!selected.empty() && selected.front() == path) {
    collectionView_->selectItemAtIndexPathAnimatedScrollPosition(path, false, plat::ui::ScrollPositionNone);
  }
}

int64_t oZPhotoAlbumListView::collectionViewNumberOfItemsInSection(CollectionView&, int64_t) {
  // Zero until the first answer arrives, which is what lets the cell method below use albums_
  // without a check.
  return albums_ ? static_cast<int64_t>(albums_->size()) : 0;
}

std::shared_ptr<plat::ui::CollectionViewCell> oZPhotoAlbumListView::collectionViewCellForItemAtIndexPath(
    CollectionView& collectionView, const IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<oZAlbumViewCell>(
      collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(oZAlbumViewCell::kReuseIdentifier,
                                                                        indexPath));
  // The tag counts how often this cell was configured. If it goes from 4 to 5 here and the cell is
  // reused before the thumbnail arrives, the tag becomes 6 and the answer that carries 5 is
  // dropped.
  const int64_t configuration = cell->tag() + 1;
  cell->setTag(configuration);
  const auto& album = albums_->at(static_cast<size_t>(indexPath.item));
  cell->titleLabel()->setText(album->name());
  const int64_t count = album->count();
  // The largest int64_t is shown as blank text instead of a 19-digit number; other counts are
  // printed as they are.
  cell->infoLabel()->setText(count == std::numeric_limits<int64_t>::max() ? "" : std::to_string(count));
  cell->setVideoLayout(false);
  std::weak_ptr<oZAlbumViewCell> weakCell = cell;
  album->queryThumbnailWithResultBlock(
      [weakCell, configuration](const std::optional<plat::graphics::Image>& image) {
        plat::DispatchQueue::main().async([weakCell, configuration, image] {
          auto target = weakCell.lock();
          // A reused cell shows another album by now.
          if (!target || target->tag() != configuration) return;
          // A missing thumbnail sets an empty image, so a reused cell does not keep the picture of
          // its former album.
          target->imageView1()->setImage(image.value_or(plat::graphics::Image{}));
          target->imageView1()->setAlpha(1);
          // Only the front square receives a picture here, so the two behind it are made
          // invisible.
          target->imageView2()->setAlpha(0);
          target->imageView3()->setAlpha(0);
        });
      });
  return cell;
}

void oZPhotoAlbumListView::collectionViewDidSelectItemAtIndexPath(CollectionView&,
                                                                  const IndexPath& indexPath) {
  // The item number is also the album's position in albums_. The delegate is held weakly, so a tap
  // after it has gone does nothing.
  if (auto d = delegate()) d->photoAlbumSelected(indexPath.item);
}
